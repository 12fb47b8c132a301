#pragma once

#include <QPointer>

#include "map/circle_editor.h"
#include "map/map_layer.h"

class CircleHandle;

// The circle editor's handles over a map: the centre handle on the centre and the radius handle
// on the edge (CircleEditor::radiusHandle), both centred on their points and shown while the
// editor has a circle. The radius handle lies above the centre handle, so a circle still too
// small to tell them apart grows from a drag. The handles serve one editor: when the layer gets
// another editor (or its editor is destroyed) they go at once and new ones are made.
class CircleEditorLayer : public MapLayer {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(CircleEditor* editor READ editor WRITE setEditor NOTIFY editorChanged)
public:
    using MapLayer::MapLayer;
    ~CircleEditorLayer() override;

    CircleEditor* editor() const { return editor_; }
    void setEditor(CircleEditor* e);
    // The handles, or null while there is no editor.
    CircleHandle* centreHandle() const { return centre_; }
    CircleHandle* radiusHandle() const { return radius_; }

signals:
    void editorChanged();

protected:
    void cameraChanged() override { polish(); }
    void updatePolish() override;

private:
    void dropHandles();

    QPointer<CircleEditor> editor_;
    QList<QMetaObject::Connection> connections_;
    CircleHandle* centre_ = nullptr;  // children, while there is an editor
    CircleHandle* radius_ = nullptr;
};
