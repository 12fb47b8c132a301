import QtQuick
import QtQuick.Controls.Material
import Velmo.Ui

// One row of the fleet pane: a group's header (its name and count, open or closed) or a device
// (its picture in the status colour, name, what it does, last update, speed and contact).
// Light enough for a list of 10,000: plain texts, one picture, no controls of its own.
Item {
    id: row

    required property int index
    required property bool isGroup
    required property int depth
    required property string name
    required property string countText
    required property bool expanded
    required property bool selected
    required property string categoryImage
    required property string statusColor
    required property string activityText
    required property string lastUpdateText
    required property string speedText
    required property string contact
    required property string accessibleText

    // The keyboard's row while the list has the focus.
    property bool current: false
    property bool keyboardFocus: false

    signal activated()
    signal toggled()

    readonly property color ink: Material.foreground
    // The second line and the time: the foreground a little lighter, still 4.5:1 on the pane.
    readonly property color hint: Qt.rgba(ink.r, ink.g, ink.b, 0.72)
    readonly property int indent: 14 + row.depth * 18

    // A row the list keeps for reuse stays among its items where it was, unseen (culled) but
    // not hidden: hidden meanwhile, so that what reads the shown rows (the accessibility tree,
    // the screen tour, the contrast test, the tests) does not read it.
    property bool pooled: false
    ListView.onPooled: row.pooled = true
    ListView.onReused: row.pooled = false

    visible: !row.pooled
    objectName: row.isGroup ? "groupRow" : "unitRow"
    height: row.isGroup ? 40 : 54
    Accessible.role: Accessible.ListItem
    Accessible.name: row.accessibleText
    Accessible.selectable: !row.isGroup
    Accessible.selected: row.selected
    Accessible.onPressAction: row.isGroup ? row.toggled() : row.activated()

    Rectangle {
        anchors.fill: parent
        color: row.selected ? Qt.rgba(row.Material.accent.r, row.Material.accent.g,
                                      row.Material.accent.b, 0.18)
             : row.isGroup ? Qt.rgba(row.ink.r, row.ink.g, row.ink.b, 0.05)
             : hover.hovered ? Qt.rgba(row.ink.r, row.ink.g, row.ink.b, 0.06) : "transparent"
    }
    FocusRing {
        shown: row.current && row.keyboardFocus
        gap: -2
        radius: 4
    }

    // A group's header.
    MaterialIcon {
        id: chevron
        visible: row.isGroup
        x: row.indent - 6
        anchors.verticalCenter: parent.verticalCenter
        name: row.expanded ? "expand_more" : "chevron_right"
        size: 22
        color: row.hint
        ContrastCheck.kind: ContrastCheck.Symbol
    }
    Text {
        visible: row.isGroup
        anchors.left: chevron.right
        anchors.leftMargin: 4
        anchors.right: badge.left
        anchors.rightMargin: Theme.spacingSmall
        anchors.verticalCenter: parent.verticalCenter
        text: row.name
        font.pixelSize: Theme.textBodySmall
        font.weight: Font.DemiBold
        color: row.ink
        elide: Text.ElideRight
        ContrastCheck.kind: ContrastCheck.Text
    }
    Rectangle {
        id: badge
        visible: row.isGroup
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingMedium
        anchors.verticalCenter: parent.verticalCenter
        height: 22
        width: Math.max(28, countLabel.implicitWidth + 14)
        radius: 11
        color: Qt.rgba(row.ink.r, row.ink.g, row.ink.b, 0.1)
        Text {
            id: countLabel
            objectName: "groupCount"
            anchors.centerIn: parent
            text: row.countText
            font.pixelSize: Theme.textCaption
            font.weight: Font.Bold
            color: row.ink
            ContrastCheck.kind: ContrastCheck.Text
        }
    }

    // A device.
    Image {
        id: picture
        visible: !row.isGroup
        x: row.indent
        anchors.verticalCenter: parent.verticalCenter
        width: 28
        height: 28
        sourceSize.width: 28
        sourceSize.height: 28
        source: row.isGroup ? "" : Theme.readablePicture(row.categoryImage, row.Material.theme === Material.Dark)
        asynchronous: false
    }
    Text {
        id: nameText
        objectName: "unitName"
        visible: !row.isGroup
        anchors.left: picture.right
        anchors.leftMargin: Theme.spacingSmall
        anchors.right: updated.left
        anchors.rightMargin: Theme.spacingSmall
        y: 8
        text: row.name
        font.pixelSize: Theme.textBodySmall
        font.bold: true
        color: row.ink
        elide: Text.ElideRight
        ContrastCheck.kind: ContrastCheck.Text
    }
    Text {
        id: updated
        visible: !row.isGroup
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingMedium
        anchors.baseline: nameText.baseline
        text: row.lastUpdateText
        font.pixelSize: Theme.textCaption
        color: row.hint
        ContrastCheck.kind: ContrastCheck.Text
    }
    Rectangle {
        id: dot
        visible: !row.isGroup
        anchors.left: picture.right
        anchors.leftMargin: Theme.spacingSmall
        y: 36
        width: 8
        height: 8
        radius: 4
        color: row.statusColor
    }
    Text {
        visible: !row.isGroup
        anchors.left: dot.right
        anchors.leftMargin: 6
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingMedium
        anchors.verticalCenter: dot.verticalCenter
        text: row.activityText + " · " + row.speedText + (row.contact !== "" ? " · " + row.contact : "")
        font.pixelSize: Theme.textCaption
        color: row.hint
        elide: Text.ElideRight
        ContrastCheck.kind: ContrastCheck.Text
    }

    HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
    TapHandler {
        onTapped: row.isGroup ? row.toggled() : row.activated()
    }
}
