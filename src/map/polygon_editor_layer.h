#pragma once

#include <QPointer>
#include <vector>

#include "map/map_layer.h"
#include "map/polygon_editor.h"

class PolygonHandle;

// The polygon editor's handles over a map: one vertex handle per point and one edge handle per
// edge, centred on their points. Handles are kept and re-placed when the list changes, so the
// one under the finger survives the change its drag makes. A handle serves one editor: when the
// layer gets another editor (or its editor is destroyed) the handles of the previous one go at
// once and new ones are made for the next.
class PolygonEditorLayer : public MapLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(PolygonEditor* editor READ editor WRITE setEditor NOTIFY editorChanged)
public:
    using MapLayer::MapLayer;
    ~PolygonEditorLayer() override;

    PolygonEditor* editor() const { return editor_; }
    void setEditor(PolygonEditor* e);
    const std::vector<PolygonHandle*>& handles() const { return handles_; }

signals:
    void editorChanged();

protected:
    void cameraChanged() override { polish(); }
    void updatePolish() override;

private:
    void dropHandles();

    QPointer<PolygonEditor> editor_;
    QList<QMetaObject::Connection> connections_;
    std::vector<PolygonHandle*> handles_;
};
