import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// One row of a list screen (rules, geofences, links): a round symbol, the title above a
// subtitle, and an item at the end given by the screen (a chevron, a check box), on a raised
// card. A tap on the card is `clicked`.
Pane {
    id: card

    property string icon
    property string title
    property string subtitle
    // A third line, shown when there is one.
    property string detail
    default property alias trailing: end.data

    signal clicked()

    padding: Theme.spacingMedium
    Material.elevation: 2
    // A row is a button for the keyboard and for screen readers: Tab reaches it, Enter or
    // Space presses it.
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: card.title + (card.subtitle !== "" ? ", " + card.subtitle : "")
                     + (card.detail !== "" ? ", " + card.detail : "")
    Accessible.onPressAction: card.clicked()
    Keys.onReturnPressed: card.clicked()
    Keys.onEnterPressed: card.clicked()
    Keys.onSpacePressed: card.clicked()

    FocusRing {
        shown: card.activeFocus
        anchors.margins: -card.padding - 2
        radius: 6
    }
    contentWidth: row.implicitWidth
    contentHeight: row.implicitHeight

    MouseArea {
        anchors.fill: parent
        anchors.margins: -card.padding
        cursorShape: Qt.PointingHandCursor
        onClicked: card.clicked()
    }

    RowLayout {
        id: row
        width: parent.width
        spacing: Theme.spacing
        Rectangle {
            Layout.preferredWidth: 44
            Layout.preferredHeight: 44
            radius: 22
            color: Qt.rgba(card.Material.accent.r, card.Material.accent.g,
                           card.Material.accent.b, 0.15)
            MaterialIcon {
                anchors.centerIn: parent
                name: card.icon
                size: 24
                color: card.Material.accent
                ContrastCheck.kind: ContrastCheck.Symbol
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                objectName: "rowTitle"
                Layout.fillWidth: true
                text: card.title
                font.pixelSize: Theme.textBody
                font.bold: true
                elide: Text.ElideRight
                ContrastCheck.kind: ContrastCheck.Text
            }
            Label {
                objectName: "rowSubtitle"
                Layout.fillWidth: true
                text: card.subtitle
                opacity: 0.7
                elide: Text.ElideRight
                ContrastCheck.kind: ContrastCheck.Text
            }
            Label {
                objectName: "rowDetail"
                visible: card.detail !== ""
                Layout.fillWidth: true
                text: card.detail
                font.pixelSize: Theme.textCaption
                opacity: 0.8
                elide: Text.ElideRight
            }
        }
        Item {
            id: end
            Layout.preferredWidth: childrenRect.width
            Layout.preferredHeight: childrenRect.height
        }
    }
}
