import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// The bell of the recent events, with the count of events not seen yet; while critical alarms
// wait for an answer, the bell turns red and its badge counts them instead.
AbstractButton {
    id: root

    property int unseenCount: 0
    property int alarmCount: 0
    readonly property int badgeCount: alarmCount > 0 ? alarmCount : unseenCount

    objectName: "recentEventsButton"
    width: 48
    height: 48
    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    Accessible.name: root.alarmCount > 0 ? "Eventos recientes, " + root.alarmCount + " alarmas sin atender"
                     : root.unseenCount > 0 ? "Eventos recientes, " + root.unseenCount + " sin ver"
                                            : "Eventos recientes"
    ToolTip.visible: root.hovered && !root.down
    ToolTip.delay: 600
    ToolTip.text: "Eventos recientes"
    background: ShadowCard { radius: Theme.radius; elevation: 3 }
    FocusRing { shown: root.visualFocus }
    Accessible.onPressAction: root.clicked()
    HoverHandler { cursorShape: Qt.PointingHandCursor }

    MaterialIcon {
        anchors.centerIn: parent
        name: root.alarmCount > 0 ? "notification_important"
                                  : root.unseenCount > 0 ? "notifications_active" : "notifications"
        size: 28
        color: root.alarmCount > 0 ? Theme.red : Material.foreground
    }
    Rectangle {
        objectName: "unseenBadge"
        visible: root.badgeCount > 0
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: -4
        height: 20
        width: Math.max(20, badgeText.implicitWidth + 10)
        radius: 10
        color: Theme.red
        Label {
            id: badgeText
            objectName: "unseenCount"
            anchors.centerIn: parent
            text: root.badgeCount > 99 ? "99+" : root.badgeCount
            color: Theme.onPrimary
            font.pixelSize: Theme.textCaption
            font.bold: true
        }
    }
}
