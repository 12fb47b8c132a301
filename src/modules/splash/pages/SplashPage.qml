import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Core
import Velmo.Ui

// The first screen: logo, greeting and a progress indicator while the session is checked.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Velmo"

    required property Navigator navigator
    required property string appName

    Column {
        anchors.centerIn: parent
        spacing: 10

        Image {
            anchors.horizontalCenter: parent.horizontalCenter
            source: Theme.logo
            width: 150
            fillMode: Image.PreserveAspectFit
            sourceSize.width: 300
        }

        Label {
            id: greeting
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Bienvenido a " + page.appName
            font.pixelSize: Theme.textHeadline
            font.bold: true
            SequentialAnimation on opacity {
                NumberAnimation { from: 0; to: 0; duration: 500 }
                NumberAnimation { to: 1; duration: 5000; easing.type: Easing.OutCubic }
            }
        }

        BusyIndicator {
            anchors.horizontalCenter: parent.horizontalCenter
            running: true
            SequentialAnimation on opacity {
                NumberAnimation { from: 0; to: 0; duration: 1000 }
                NumberAnimation { to: 1; duration: 500; easing.type: Easing.OutCubic }
            }
        }
    }
}
