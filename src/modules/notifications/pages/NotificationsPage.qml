pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui
import Velmo.Notifications

// The signed-in user's notification rules; a card opens the rule in the form, the add action
// opens an empty form. Both loads start each time the screen is built.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Notificaciones"

    required property Navigator navigator
    required property NotificationsControllers notificationsController

    Component.onCompleted: notificationsController.loadAll()

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                Accessible.name: "Volver"
                contentItem: MaterialIcon { name: "arrow_back"; size: 24; color: Material.foreground }
                onClicked: page.navigator.back()
            }
            Label { text: "Notificaciones"; font.pixelSize: Theme.textTitle; Layout.fillWidth: true; ContrastCheck.kind: ContrastCheck.Text }
            ToolButton {
                objectName: "addNotification"
                Accessible.name: "Nueva notificación"
                focusPolicy: addCover.blocked ? Qt.NoFocus : Qt.StrongFocus
                contentItem: MaterialIcon {
                    name: "add"; size: 26; color: Material.foreground
                    opacity: addCover.blocked ? addCover.blockedOpacity : 1
                }
                BlockedCover {
                    id: addCover
                    reason: page.notificationsController.editReason
                    name: "Nueva notificación"
                }
                onClicked: {
                    page.notificationsController.clearSelectedNotification()
                    page.navigator.toNamed("/notification")
                }
            }
        }
    }

    BusyIndicator {
        objectName: "loading"
        anchors.centerIn: parent
        visible: page.notificationsController.isLoading
        running: visible
    }

    ColumnLayout {
        objectName: "emptyMessage"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        visible: !page.notificationsController.isLoading && page.notificationsController.count === 0
        spacing: Theme.spacingMedium
        MaterialIcon {
            ContrastCheck.kind: ContrastCheck.Symbol
            Layout.alignment: Qt.AlignHCenter
            name: "notifications_none"
            size: 56
            color: Theme.readable(Theme.grey, Material.theme === Material.Dark)
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Todavía no tienes reglas de notificación."
            font.pixelSize: Theme.textSubtitle
            ContrastCheck.kind: ContrastCheck.Text
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            text: "Usa el botón + para elegir qué eventos quieres recibir."
            color: Theme.readable(Theme.grey, Material.theme === Material.Dark)
        }
    }

    ListView {
        objectName: "notificationList"
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: Theme.spacing
        width: Math.min(parent.width - 32, 760)
        visible: !page.notificationsController.isLoading && page.notificationsController.count > 0
        clip: true
        spacing: Theme.spacingSmall
        model: page.notificationsController.cards
        delegate: ListRow {
            id: card
            required property int index
            required property notificationCard modelData
            objectName: "notificationCard" + index
            width: ListView.view.width
            icon: "notifications_active"
            title: card.modelData.title
            subtitle: card.modelData.subtitle
            onClicked: {
                page.notificationsController.selectNotification(index)
                page.navigator.toNamed("/notification")
            }
            MaterialIcon { name: "chevron_right"; size: 26; color: Material.foreground; ContrastCheck.kind: ContrastCheck.Symbol }
        }
    }
}
