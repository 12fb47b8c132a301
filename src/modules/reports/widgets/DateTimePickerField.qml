import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Ui
import Velmo.Reports

// A labelled date-time in a rounded box. A tap (or Space or Return with focus) opens the date
// picker at today, then the time picker at the current time; cancelling either changes nothing.
Rectangle {
    id: root

    property string label
    // The value as shown, "05-03-2024 07:30 PM".
    property string valueText
    // The application's clock, for today and now.
    required property DatesFormController clock
    signal picked(string isoDay, int hour, int minute)

    property string pickedDay

    function openPickers() {
        datePicker.openAt(root.clock.now())
    }

    implicitHeight: column.implicitHeight + 24
    radius: Theme.radius
    color: Material.dialogColor
    border.width: activeFocus ? 2 : 1
    border.color: activeFocus ? Material.accent : Material.dividerColor
    activeFocusOnTab: true
    Keys.onReturnPressed: root.openPickers()
    Keys.onSpacePressed: root.openPickers()

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: Theme.spacingMedium
        spacing: Theme.spacingTiny
        Label { text: root.label; font.bold: true }
        Label { objectName: "fieldValue"; text: root.valueText }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.openPickers()
    }

    DatePickerDialog {
        id: datePicker
        objectName: "datePicker"
        onDatePicked: (isoDay) => {
            root.pickedDay = isoDay
            const now = root.clock.now()
            timePicker.openAt(now.getHours(), now.getMinutes())
        }
    }
    TimePickerDialog {
        id: timePicker
        objectName: "timePicker"
        onTimePicked: (hour, minute) => root.picked(root.pickedDay, hour, minute)
    }
}
