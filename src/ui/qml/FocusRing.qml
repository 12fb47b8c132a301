import QtQuick
import QtQuick.Controls.Material

// The keyboard's focus mark, the same on every control: a 2 px ring just outside its parent
// while the parent has the focus from the keyboard (Tab, the arrows), in a colour that stands
// out on either scheme's surfaces and on the map.
Rectangle {
    id: ring

    // Whether the mark shows: the control's visualFocus, as a rule.
    required property bool shown
    property real gap: 2

    anchors.fill: parent
    anchors.margins: -ring.gap
    visible: ring.shown
    z: 1000
    color: "transparent"
    radius: 8
    border.width: 2
    border.color: Material.theme === Material.Dark ? "#FFD54F" : "#1A47D6"
    // A thin halo of the other shade keeps the ring apart from what it lies on.
    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        color: "transparent"
        radius: ring.radius + 1
        border.width: 1
        border.color: Material.theme === Material.Dark ? "#000000" : "#FFFFFF"
        opacity: 0.7
    }
}
