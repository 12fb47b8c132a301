pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Home
import Velmo.Ui

// The list of the keyboard's shortcuts, from the settings menu's "?" entry.
Dialog {
    id: dialog
    // The screen behind dims, in both schemes.
    Overlay.modal: Rectangle { color: Theme.scrim }

    required property list<keyboardShortcut> shortcuts

    objectName: "shortcutsDialog"
    title: "Atajos de teclado"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(460, (parent ? parent.width : 460) - 32)

    // The button's text as written: a standard button would read "Close".
    footer: DialogButtonBox {
        Button {
            objectName: "shortcutsCloseButton"
            text: "Cerrar"
            flat: true
            onClicked: dialog.close()
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10
        Repeater {
            model: dialog.shortcuts
            delegate: RowLayout {
                id: entry
                required property keyboardShortcut modelData
                Layout.fillWidth: true
                spacing: Theme.spacing
                Label {
                    Layout.preferredWidth: 130
                    text: entry.modelData.keys
                    font.family: "monospace"
                    font.bold: true
                    color: dialog.Material.accentColor
                }
                Label {
                    Layout.fillWidth: true
                    text: entry.modelData.action
                    wrapMode: Text.WordWrap
                }
            }
        }
    }
}
