#pragma once

#include <QPointer>
#include <QQuickPaintedItem>
#include <memory>

class PolygonEditor;
class PolygonEditorLayer;
class MapView;
#include "base/scheduler_timer.h"

// One draggable handle of the polygon editor layer: a vertex (square outline of 23 in a 30 x 30
// box; drag moves the point, long press removes it) or an edge midpoint (grey disc of 15;
// starting a drag inserts the point that the drag then moves).
class PolygonHandle : public QQuickPaintedItem {
    Q_OBJECT
public:
    enum class Kind { Vertex, Edge };
    static constexpr qreal kBox = 30;

    // A child of `layer`, which owns it; the view is the layer's for as long as it has one.
    // It edits `editor` only, until release().
    PolygonHandle(PolygonEditorLayer* layer, PolygonEditor* editor);

    // Lets its editor go: a press, drag or long press under way ends and changes nothing more.
    void release();
    PolygonEditor* editor() const { return editor_; }

    void setRole(Kind kind, int index);
    Kind kind() const { return kind_; }
    int index() const { return index_; }
    bool isDragging() const { return dragging_; }
    void paint(QPainter* painter) override;

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseUngrabEvent() override;

private:
    MapView* map() const;

    PolygonEditorLayer* layer_;
    QPointer<PolygonEditor> editor_;
    Kind kind_ = Kind::Vertex;
    int index_ = 0;
    int draggedVertex_ = -1;
    bool pressed_ = false;
    bool dragging_ = false;
    QPointF pressScene_;
    std::unique_ptr<SchedulerTimer> longPress_;
};
