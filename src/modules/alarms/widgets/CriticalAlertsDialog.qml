pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Alarms
import Velmo.Ui

// "Alertas críticas": which alarm kinds ring until answered. Each change is kept at once.
Dialog {
    id: dialog
    // The screen behind dims, in both schemes.
    Overlay.modal: Rectangle { color: Theme.scrim }

    required property AlarmSettings settings

    objectName: "criticalAlertsDialog"
    title: "Alertas críticas"
    modal: true
    anchors.centerIn: Overlay.overlay
    width: Math.min(460, (parent ? parent.width : 460) - 32)
    height: Math.min(620, (parent ? parent.height : 620) - 64)

    footer: DialogButtonBox {
        Button {
            objectName: "criticalDefaultsButton"
            text: "Restablecer"
            flat: true
            onClicked: dialog.settings.restoreDefaults()
        }
        Button {
            objectName: "criticalCloseButton"
            text: "Cerrar"
            flat: true
            onClicked: dialog.close()
        }
    }

    CriticalKindsModel {
        id: kinds
        settings: dialog.settings
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingSmall

        Label {
            Layout.fillWidth: true
            text: "Estas alarmas suenan y quedan en pantalla hasta que alguien las atiende."
            wrapMode: Text.WordWrap
            color: Qt.rgba(dialog.Material.foreground.r, dialog.Material.foreground.g, dialog.Material.foreground.b, 0.72)
        }

        ListView {
            id: list
            objectName: "criticalKindsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: kinds
            focus: true
            keyNavigationWraps: false
            highlightMoveDuration: 0
            ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar los tipos de alarma";}
            // The arrows move the marked kind, Space switches it.
            Keys.onSpacePressed: kinds.toggle(list.currentIndex)
            delegate: CheckDelegate {
                id: kind
                required property int index
                required property string label
                required property bool critical
                objectName: "criticalKind"
                width: ListView.view.width
                text: kind.label
                checkable: false
                checked: kind.critical
                highlighted: ListView.isCurrentItem
                onClicked: kinds.toggle(kind.index)
            }
        }
    }
}
