pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Devices
import Velmo.Ui

// The live events of this session, newest first; a row leads to its device.
Popup {
    id: root

    required property RecentEventsModel events
    signal deviceChosen(real deviceId)

    width: 380
    height: 460
    padding: 0
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
    background: ShadowCard { radius: Theme.radius; elevation: 6 }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        Label {
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            text: "Eventos recientes"
            font.pixelSize: Theme.textSubtitle
            font.weight: Font.Medium
        }
        Label {
            objectName: "noEvents"
            visible: root.events.count === 0
            Layout.fillWidth: true
            Layout.margins: Theme.spacing
            wrapMode: Text.WordWrap
            text: "Aún no llegan eventos en esta sesión."
            color: Theme.grey
        }
        ListView {
            objectName: "recentEventsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: root.events
            ScrollBar.vertical: ScrollBar { Accessible.name: "Desplazar los eventos";}
            delegate: ItemDelegate {
                id: row
                required property int index
                required property double deviceId
                required property string deviceName
                required property string eventText
                required property string timeText
                objectName: "recentEvent" + index
                width: ListView.view.width
                onClicked: root.deviceChosen(deviceId)
                contentItem: RowLayout {
                    spacing: Theme.spacingMedium
                    MaterialIcon { name: "notifications"; color: Material.accent }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: row.deviceName
                            font.weight: Font.Medium
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.eventText
                            elide: Text.ElideRight
                        }
                    }
                    Label { text: row.timeText; color: Theme.grey; font.pixelSize: Theme.textCaption }
                }
            }
        }
    }
}
