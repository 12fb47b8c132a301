import QtQuick

// Plays an entry animation once, when it is created: its content slides in from an offset
// (fromX, fromY) and, with fade, fades in.
Item {
    id: root

    default property alias content: holder.data
    property real fromX: 0
    property real fromY: 0
    property int duration: 300
    property bool fade: false
    property int easingType: Easing.OutCubic
    property real progress

    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    Item {
        id: holder
        anchors.fill: parent
        opacity: root.fade ? root.progress : 1
        transform: Translate {
            x: (1 - root.progress) * root.fromX
            y: (1 - root.progress) * root.fromY
        }
    }

    NumberAnimation on progress {
        from: 0
        to: 1
        duration: root.duration
        easing.type: root.easingType
    }
}
