#pragma once

#include <QPointer>
#include <QQuickPaintedItem>

class CircleEditor;
class CircleEditorLayer;
class MapView;

// One draggable handle of the circle editor layer: the centre (a dark ring with a dot in a
// 30 x 30 box; a drag moves the circle) or the radius (a white disc with a dark border on the
// edge; a drag changes the radius). A drag keeps the offset between the finger and the
// handle's middle, so the handle does not jump under the finger when the drag starts.
class CircleHandle : public QQuickPaintedItem {
    Q_OBJECT
public:
    enum class Kind { Centre, Radius };
    static constexpr qreal kBox = 30;

    // A child of `layer`, which owns it; it edits `editor` only, until release().
    CircleHandle(CircleEditorLayer* layer, CircleEditor* editor, Kind kind);

    // Lets its editor go: a drag under way ends and changes nothing more.
    void release();
    CircleEditor* editor() const { return editor_; }
    Kind kind() const { return kind_; }
    bool isDragging() const { return dragging_; }
    void paint(QPainter* painter) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;

private:
    MapView* map() const;

    CircleEditorLayer* layer_;
    QPointer<CircleEditor> editor_;
    Kind kind_;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressScene_;
    QPointF grabOffset_;  // from the finger to the handle's middle, in scene pixels
};
