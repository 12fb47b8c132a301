import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// Laid inside a control whose action the account may not take (`reason` says why, in the
// words the user reads): presses and keys reach nothing, the reason shows on hover and while
// the cover has keyboard focus (the control itself leaves the tab order to it), and it tells
// assistive technology the same. The control stays enabled only so that it can be hovered
// and focused; it looks disabled (its `blockedOpacity`).
Item {
    id: cover

    // Why the action is not available; "" when it is (the cover then does nothing).
    property string reason
    // The control's own name, for assistive technology.
    property string name
    property real radius: Theme.radius
    readonly property bool blocked: cover.reason !== ""
    // What the control's face takes while blocked.
    readonly property real blockedOpacity: 0.42

    objectName: "blockedCover"
    anchors.fill: parent
    visible: cover.blocked
    enabled: cover.blocked
    z: 100
    activeFocusOnTab: cover.blocked

    Accessible.role: Accessible.Button
    Accessible.name: cover.name
    Accessible.description: cover.reason
    Accessible.ignored: !cover.blocked

    ToolTip.visible: cover.blocked && (mouse.containsMouse || cover.activeFocus)
    ToolTip.delay: cover.activeFocus ? 0 : 300
    ToolTip.text: cover.reason

    // Presses, clicks and the wheel stop here; the pointer shows the action is not available.
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        cursorShape: Qt.ForbiddenCursor
        onWheel: (wheel) => wheel.accepted = false
    }
    // Space, Enter and the rest do nothing either (Tab moves on).
    Keys.onPressed: (event) => {
        if (event.key !== Qt.Key_Tab && event.key !== Qt.Key_Backtab) event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -2
        radius: cover.radius + 2
        color: "transparent"
        border.width: 2
        border.color: cover.Material.accentColor
        visible: cover.activeFocus
    }
}
