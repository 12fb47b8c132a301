import QtQuick
import QtQuick.Layouts
import Velmo.Alarms
import Velmo.Core
import Velmo.Ui
import Velmo.Home

// The home screen's settings menu.
EntrySlide {
    id: root

    required property HomeUiController homeUiController
    required property Navigator navigator
    required property AlarmSettings alarmSettings
    required property ViewSettings viewSettings

    // The "?" entry: the page shows the keyboard's shortcuts.
    signal shortcutsRequested()
    // "Alertas críticas": the page shows which alarm kinds ring.
    signal criticalAlertsRequested()
    // "Historial de alarmas": the page shows the session's alarms.
    signal historyRequested()

    fromX: 100
    fade: true
    duration: 800

    ColumnLayout {
        spacing: Theme.spacingSmall
        MenuGlassButton {
            objectName: "settingsAccount"
            Layout.alignment: Qt.AlignRight
            label: "Cuenta"; icon: "person"
            onActivated: root.navigator.toNamed("/account")
        }
        MenuGlassButton {
            objectName: "settingsGeofences"
            Layout.alignment: Qt.AlignRight
            label: "Geocercas"; icon: "my_location"
            onActivated: root.navigator.toNamed("/geofences")
        }
        MenuGlassButton {
            objectName: "settingsShowGeofences"
            Layout.alignment: Qt.AlignRight
            label: "Ver Geocercas"
            icon: root.homeUiController.showGeofences ? "visibility" : "visibility_off"
            onActivated: root.homeUiController.toggleShowGeofences()
        }
        MenuGlassButton {
            objectName: "settingsNotifications"
            Layout.alignment: Qt.AlignRight
            label: "Notificaciones"; icon: "notifications_active"
            onActivated: root.navigator.toNamed("/notifications")
        }
        MenuGlassButton {
            objectName: "settingsMute"
            Layout.alignment: Qt.AlignRight
            label: "Silenciar"
            icon: root.alarmSettings.muted ? "volume_off" : "volume_up"
            onActivated: root.alarmSettings.toggleMuted()
        }
        MenuGlassButton {
            objectName: "settingsCriticalAlerts"
            Layout.alignment: Qt.AlignRight
            label: "Alertas críticas"; icon: "notification_important"
            onActivated: root.criticalAlertsRequested()
        }
        MenuGlassButton {
            objectName: "settingsHistory"
            Layout.alignment: Qt.AlignRight
            label: "Historial de alarmas"; icon: "history"
            onActivated: root.historyRequested()
        }
        MenuGlassButton {
            objectName: "settingsCompactView"
            Layout.alignment: Qt.AlignRight
            label: "Vista compacta"
            icon: root.viewSettings.compactView ? "check_box" : "check_box_outline_blank"
            onActivated: root.viewSettings.toggleCompactView()
        }
        MenuGlassButton {
            objectName: "settingsShortcuts"
            Layout.alignment: Qt.AlignRight
            label: "Atajos de teclado"; icon: "help"
            onActivated: root.shortcutsRequested()
        }
        MenuGlassButton {
            objectName: "settingsClose"
            Layout.alignment: Qt.AlignRight
            label: "Cerrar"; icon: "close"
            onActivated: root.homeUiController.changeStatusSettingsMenu(false)
        }
    }
}
