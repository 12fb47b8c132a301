import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Window
import Velmo.Ui

// Opens the desktop's save dialog for `fileName` in the documents folder; emits the file.
ToolButton {
    id: root

    property string fileName
    // Where the dialog opens (the documents folder).
    property url folder
    signal chosen(url file)

    objectName: "exportButton"
    Accessible.name: "Exportar"
    ToolTip.visible: hovered
    ToolTip.text: "Exportar"
    contentItem: MaterialIcon { name: "file_download"; size: 24; color: Material.foreground }
    onClicked: dialog.open()

    FileDialog {
        id: dialog
        title: "Guardar como"
        // The page is built before it joins the window, so the window is named here.
        parentWindow: root.Window.window
        fileMode: FileDialog.SaveFile
        // Qt 6.4 labels a save dialog's button "Abrir"; the screen behind dims.
        acceptLabel: "Guardar"
        rejectLabel: "Cancelar"
        modality: Qt.ApplicationModal
        currentFolder: root.folder
        selectedFile: root.folder + "/" + root.fileName
        nameFilters: root.fileName.endsWith(".gpx") ? ["GPX (*.gpx)"] : ["CSV (*.csv)"]
        onAccepted: root.chosen(dialog.selectedFile)
    }
}
