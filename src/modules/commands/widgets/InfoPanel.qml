import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui

// What the user must know before acting on an engine from a distance.
ShadowCard {
    id: card

    radius: Theme.radius
    implicitHeight: column.implicitHeight + 2 * Theme.spacing

    ColumnLayout {
        id: column
        x: Theme.spacing
        y: Theme.spacing
        width: card.width - 2 * Theme.spacing
        spacing: Theme.spacingSmall

        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Información Importante"
            font.pixelSize: Theme.textSubtitle
            ContrastCheck.kind: ContrastCheck.Text
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "El control del motor permite encender o apagar el motor del vehículo de forma remota. Asegúrate de que el vehículo esté detenido y en un lugar seguro antes de utilizar esta función. El uso indebido de esta función puede causar daños o accidentes."
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Advertencia: El uso de esta función puede estar sujeto a regulaciones locales. Consulta las leyes y regulaciones aplicables en tu área antes de utilizar el control del motor."
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
            color: Theme.readable(Theme.red, card.Material.theme === Material.Dark)
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Al utilizar esta función, aceptas que eres responsable de cualquier consecuencia que pueda surgir del uso del control del motor."
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: "Si tienes alguna duda o inquietud, contacta al soporte técnico."
            font.pixelSize: Theme.textBody
            ContrastCheck.kind: ContrastCheck.Text
        }
    }
}
