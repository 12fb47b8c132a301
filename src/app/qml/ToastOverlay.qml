import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Core
import Velmo.Ui

// The toast on screen: a bold title above the text, at the top of the window.
Pane {
    id: toast

    required property ToastService toasts

    visible: opacity > 0
    opacity: toasts.visible ? 1 : 0
    width: Math.min(parent ? parent.width - 32 : 420, 420)
    padding: 14
    Material.elevation: 6
    Material.background: toasts.hasBackground
                         ? Qt.rgba(toasts.background.r, toasts.background.g, toasts.background.b, 0.8)
                         : undefined

    // The texts stay while the toast fades out, so the box never shows empty.
    property string shownTitle
    property string shownMessage
    function takeTexts() {
        if (toast.toasts.visible) {
            toast.shownTitle = toast.toasts.title
            toast.shownMessage = toast.toasts.message
        }
    }
    Component.onCompleted: takeTexts()
    Connections {
        target: toast.toasts
        function onChanged() { toast.takeTexts() }
    }

    Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutCubic } }

    ColumnLayout {
        width: parent.width
        spacing: Theme.spacingTiny
        Label {
            Layout.fillWidth: true
            text: toast.shownTitle
            font.bold: true
            color: toast.toasts.hasBackground ? Theme.onPrimary : Material.foreground
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: toast.shownMessage
            wrapMode: Text.Wrap
            color: toast.toasts.hasBackground ? Theme.onPrimary : Material.foreground
        }
    }

    TapHandler { onTapped: toast.toasts.dismiss() }
}
