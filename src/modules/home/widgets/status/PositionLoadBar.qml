import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Devices
import Velmo.Ui

// The fleet's load after sign-in, as the home screen shows it:
//  - "Cargando posiciones: 12.000 de 50.000" over a bar that fills as the positions arrive;
//  - "No se pudo cargar la lista de dispositivos" with "Reintentar" when the device list did not
//    come (no answer, or a refusal), and the wait while it is asked for again;
//  - the notice that the server lets positions come from the live channel only, until closed.
// Hidden when there is nothing to say.
ShadowCard {
    id: card

    required property DevicesController devicesController

    readonly property bool listFailed: card.devicesController.deviceListFailed
    readonly property bool listRetrying: card.listFailed && card.devicesController.deviceListLoading
    readonly property bool loading: card.devicesController.positionsLoading
    readonly property bool liveOnly: card.devicesController.liveOnlyNoticeShown
    readonly property string message: card.listRetrying
                                      ? "Cargando la lista de dispositivos…"
                                      : card.listFailed
                                        ? "No se pudo cargar la lista de dispositivos"
                                        : card.devicesController.positionLoadText

    visible: card.listFailed || card.loading || card.liveOnly
    implicitWidth: Math.max(280, row.implicitWidth + Theme.spacing * 2)
    implicitHeight: column.implicitHeight + Theme.spacingSmall * 2
    radius: Theme.radius
    elevation: 3
    border.width: card.listFailed && !card.listRetrying ? 2 : 0
    border.color: Theme.red

    Column {
        id: column
        anchors.fill: parent
        anchors.margins: Theme.spacingSmall
        anchors.leftMargin: Theme.spacing
        anchors.rightMargin: Theme.spacing
        spacing: Theme.spacingTiny

        RowLayout {
            id: row
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: Theme.spacingSmall

            MaterialIcon {
                visible: (card.listFailed && !card.listRetrying) || card.liveOnly
                name: card.listFailed ? "error" : "sensors"
                size: 20
                color: card.listFailed ? Theme.red : card.Material.accent
            }
            Label {
                id: label
                objectName: "positionLoadText"
                ContrastCheck.kind: ContrastCheck.Text
                text: card.message
                font.pixelSize: Theme.textBodySmall
            }
            FilledButton {
                objectName: "retryDeviceList"
                visible: card.listFailed && !card.listRetrying
                text: "Reintentar"
                font.pixelSize: Theme.textBodySmall
                topPadding: Theme.spacingSmall
                bottomPadding: Theme.spacingSmall
                leftPadding: Theme.spacing
                rightPadding: Theme.spacing
                Accessible.name: "Reintentar la carga de la lista de dispositivos"
                onClicked: card.devicesController.retryDeviceList()
            }
            ToolButton {
                id: closeNotice
                objectName: "closeLiveOnlyNotice"
                visible: card.liveOnly && !card.listFailed
                Accessible.name: "Cerrar el aviso"
                ToolTip.visible: hovered
                ToolTip.text: "Cerrar"
                contentItem: MaterialIcon { name: "close"; size: 18; color: closeNotice.Material.foreground }
                onClicked: card.devicesController.closeLiveOnlyNotice()
            }
        }
        ProgressBar {
            objectName: "positionLoadProgress"
            visible: card.listRetrying || (card.loading && !card.listFailed)
            width: parent.width
            from: 0
            to: Math.max(1, card.devicesController.positionsToLoad)
            value: card.devicesController.positionsLoaded
            // The reply of every position is one request: nothing to count until it comes.
            indeterminate: card.listRetrying || card.devicesController.positionsLoaded === 0
            Accessible.name: label.text
        }
    }
}
