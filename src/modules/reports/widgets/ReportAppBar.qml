import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// A report screen's bar: back, the title and, when given, the export button.
ToolBar {
    id: root

    property string title
    // The export button is shown when a file name is given.
    property string exportFileName
    property bool exportEnabled: true
    property url exportFolder
    signal backRequested()
    signal exportChosen(url file)

    RowLayout {
        anchors.fill: parent
        spacing: Theme.spacingTiny
        ToolButton {
            objectName: "backButton"
            Accessible.name: "Volver"
            contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
            onClicked: root.backRequested()
        }
        Label {
            objectName: "titleLabel"
            Layout.fillWidth: true
            text: root.title
            font.pixelSize: Theme.textTitle
            ContrastCheck.kind: ContrastCheck.Text
            font.weight: Font.Medium
            elide: Text.ElideRight
        }
        ExportButton {
            visible: root.exportFileName !== ""
            enabled: root.exportEnabled
            fileName: root.exportFileName
            folder: root.exportFolder
            onChosen: (file) => root.exportChosen(file)
        }
    }
}
