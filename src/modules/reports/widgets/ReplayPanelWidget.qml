pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Reports

// The replay controls: a slider over the route, previous / play-pause / next, the time of the
// current position, then the replay speed and the follow switch.
ShadowCard {
    id: root

    required property ReplayController replayController

    width: 280
    height: column.implicitHeight + 16
    radius: Theme.radius
    elevation: 3

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        spacing: 2

        Slider {
            objectName: "replaySlider"
            Layout.fillWidth: true
            from: 0
            to: root.replayController.lastIndex
            value: root.replayController.currentIndex
            onMoved: root.replayController.seekToValue(value)
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            ToolButton {
                objectName: "previousButton"
                Accessible.name: "Posición anterior"
                contentItem: MaterialIcon { name: "skip_previous"; color: Material.foreground }
                onClicked: root.replayController.previous()
            }
            ToolButton {
                objectName: "playButton"
                Accessible.name: root.replayController.isPlaying ? "Pausa" : "Reproducir"
                contentItem: MaterialIcon {
                    ContrastCheck.kind: ContrastCheck.Symbol
                    name: root.replayController.isPlaying ? "pause" : "play_arrow"
                    color: Material.foreground
                }
                onClicked: root.replayController.togglePlay()
            }
            ToolButton {
                objectName: "nextButton"
                Accessible.name: "Posición siguiente"
                contentItem: MaterialIcon { name: "skip_next"; color: Material.foreground }
                onClicked: root.replayController.next()
            }
        }
        Label {
            objectName: "replayTime"
            Layout.alignment: Qt.AlignHCenter
            text: root.replayController.currentTimeText
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 0
            Repeater {
                model: root.replayController.speeds
                ToolButton {
                    id: speedButton
                    required property int modelData
                    objectName: "speed" + speedButton.modelData
                    Layout.fillWidth: true
                    text: speedButton.modelData + "x"
                    font.capitalization: Font.MixedCase
                    font.bold: root.replayController.speed === speedButton.modelData
                    highlighted: root.replayController.speed === speedButton.modelData
                    onClicked: root.replayController.speed = speedButton.modelData
                }
            }
        }
        Switch {
            objectName: "followSwitch"
            text: "Seguir"
            checked: root.replayController.follow
            onToggled: root.replayController.follow = checked
        }
    }
}
