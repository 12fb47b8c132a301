import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Core
import Velmo.Auth
import Velmo.Ui

ApplicationWindow {
    id: window

    required property string appTitle
    required property ToastService toasts
    // Whether the desktop prefers dark; null follows Material's own default.
    required property ColorSchemeService colorScheme
    // The dialog of a lost session, over whatever screen is showing.
    required property SessionDialog session

    width: 1280
    height: 800
    minimumWidth: 720
    minimumHeight: 520
    title: appTitle

    Material.theme: colorScheme && colorScheme.dark ? Material.Dark : Material.Light
    // Bars and filled buttons keep the indigo with white text in both schemes; texts and icons
    // in the brand colour take the lighter indigo on dark surfaces.
    Material.primary: Material.Indigo
    Material.accent: Material.theme === Material.Dark
                     ? Material.color(Material.Indigo, Material.Shade200) : Material.Indigo

    Item {
        objectName: "pages"
        anchors.fill: parent
    }

    SessionExpiredDialog {
        objectName: "sessionExpiredDialog"
        session: window.session
    }

    ToastOverlay {
        toasts: window.toasts
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: Theme.spacing
        z: 1000
    }
}
