import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// The filled button of every screen: a form's main action, in full colour, with an optional
// icon in front of its text. `fill` is the colour (indigo unless the action warns). With a
// `blockedReason` the account may not take the action: the button looks disabled, does
// nothing, and gives the reason on hover and keyboard focus.
Button {
    id: control

    property string iconName
    property color fill: Material.color(Material.Indigo)
    property string blockedReason
    readonly property bool blocked: control.blockedReason !== ""

    focusPolicy: control.blocked ? Qt.NoFocus : Qt.StrongFocus

    highlighted: true
    // White text on the fill reads at 4.5:1 at least (a status colour is darkened for it).
    Material.accent: Theme.fillForWhite(control.fill)
    font.pixelSize: Theme.textBody
    font.bold: true
    font.capitalization: Font.MixedCase
    topPadding: Theme.spacing
    bottomPadding: Theme.spacing
    leftPadding: 20
    rightPadding: 20
    contentItem: ButtonLabel {
        icon: control.iconName
        text: control.text
        font: control.font
        color: Theme.onPrimary
        opacity: control.blocked ? cover.blockedOpacity : 1
    }
    Binding {
        target: control.background
        property: "opacity"
        value: control.blocked ? cover.blockedOpacity : 1
    }

    BlockedCover {
        id: cover
        reason: control.blockedReason
        name: control.text
    }
    FocusRing { shown: control.visualFocus }
    // A screen reader's "activate" (Qt Quick's own buttons do not answer it on this version).
    Accessible.onPressAction: if (!control.blocked) control.clicked()
}
