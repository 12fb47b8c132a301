import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui

// A text field with an outlined border (corners of the theme's radius), an optional icon in
// front and an optional icon button behind. Its label stays readable: it sits inside the empty
// field and floats onto the border once the field has focus or text.
TextField {
    id: field

    property string label
    property string icon
    property string trailingIcon
    property string trailingToolTip
    property string trailingObjectName
    // What lies under the field, for the gap the floating label cuts into the border.
    property color surfaceColor: Material.backgroundColor
    readonly property bool labelFloats: activeFocus || length > 0 || preeditText.length > 0
    // The label's and symbols' colour while the field has no focus: the style's hint colour
    // reads below 4.5:1, this reads above it in either scheme.
    readonly property color restingColor: Qt.rgba(Material.foreground.r, Material.foreground.g,
                                                  Material.foreground.b, 0.72)

    signal trailingClicked()

    // What a screen reader says for the field: its label (the description too: Qt Quick says
    // no name for a password field, only its description).
    Accessible.name: field.label
    Accessible.description: field.label

    leftPadding: icon !== "" ? 48 : 16
    rightPadding: trailingIcon !== "" ? 48 : 16
    topPadding: 18
    bottomPadding: 18
    verticalAlignment: TextInput.AlignVCenter
    selectByMouse: true

    background: Rectangle {
        implicitWidth: 280
        implicitHeight: 56
        radius: Theme.radius
        color: "transparent"
        border.width: field.activeFocus ? 2 : 1
        border.color: field.activeFocus ? field.Material.accentColor : field.Material.hintTextColor
    }

    MaterialIcon {
        visible: field.icon !== ""
        name: field.icon
        size: 22
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        color: field.activeFocus ? field.Material.accentColor : field.restingColor
        ContrastCheck.kind: ContrastCheck.Symbol
    }

    Label {
        objectName: "fieldLabel"
        text: field.label
        x: field.labelFloats ? 10 : field.leftPadding - leftPadding
        y: field.labelFloats ? -height / 2 : (field.height - height) / 2
        leftPadding: Theme.spacingTiny
        rightPadding: Theme.spacingTiny
        font.pixelSize: field.labelFloats ? 12 : 16
        color: field.activeFocus ? field.Material.accentColor : field.restingColor
        ContrastCheck.kind: ContrastCheck.Text
        background: Rectangle {
            visible: field.labelFloats
            color: field.surfaceColor
        }
        Behavior on y { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
        Behavior on font.pixelSize { NumberAnimation { duration: 120; easing.type: Easing.OutCubic } }
    }

    ToolButton {
        id: trailing
        objectName: field.trailingObjectName
        visible: field.trailingIcon !== ""
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingTiny
        anchors.verticalCenter: parent.verticalCenter
        // Tab reaches it after the field; a click leaves the focus in the field.
        focusPolicy: Qt.TabFocus
        Accessible.name: field.trailingToolTip !== "" ? field.trailingToolTip : field.label
        FocusRing { shown: trailing.visualFocus; radius: width / 2 }
        contentItem: MaterialIcon {
            name: field.trailingIcon
            size: 22
            color: field.restingColor
            ContrastCheck.kind: ContrastCheck.Symbol
        }
        onClicked: field.trailingClicked()
        ToolTip.visible: hovered && field.trailingToolTip !== ""
        ToolTip.text: field.trailingToolTip
    }
}
