pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Velmo.Ui
import Velmo.Reports

// A date picker from 1 January 2000 to 1 January 2100, in Spanish. Keys: arrows move a day or
// a week, Page Up and Page Down a month, Return accepts, Escape cancels.
Dialog {
    id: root
    // The screen behind dims, in both schemes.
    Overlay.modal: Rectangle { color: Theme.scrim }

    signal datePicked(string isoDay)

    // Opens on the local day of a date-time.
    function openAt(dateTime) {
        cursor.selectDay(dateTime)
        open()
        grid.forceActiveFocus()
    }

    modal: true
    anchors.centerIn: Overlay.overlay
    title: "Selecciona una fecha"
    padding: Theme.spacingMedium
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    // Its range is 1 January 2000 to 1 January 2100.
    CalendarCursor { id: cursor }

    onAccepted: root.datePicked(cursor.selectedIso)

    ColumnLayout {
        anchors.fill: parent
        spacing: Theme.spacingSmall

        Label {
            objectName: "selectedTitle"
            text: cursor.selectedTitle
            font.pixelSize: Theme.textHeadline
            ContrastCheck.kind: ContrastCheck.Text
            font.bold: true
        }
        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "previousMonth"
                Accessible.name: "Mes anterior"
                contentItem: MaterialIcon { name: "chevron_left"; color: Material.foreground }
                onClicked: cursor.moveMonths(-1)
            }
            Label {
                objectName: "monthTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: cursor.monthTitle
                font.bold: true
            }
            ToolButton {
                objectName: "nextMonth"
                Accessible.name: "Mes siguiente"
                contentItem: MaterialIcon { name: "chevron_right"; color: Material.foreground }
                onClicked: cursor.moveMonths(1)
            }
        }
        DayOfWeekRow {
            Layout.fillWidth: true
            delegate: Label {
                id: dayName
                required property var model
                horizontalAlignment: Text.AlignHCenter
                text: cursor.dayName(dayName.model.day)
                opacity: 0.7
            }
        }
        MonthGrid {
            id: grid
            objectName: "monthGrid"
            Layout.fillWidth: true
            Layout.preferredWidth: 300
            Layout.preferredHeight: 240
            month: cursor.month
            year: cursor.year
            focus: true
            Keys.onLeftPressed: cursor.moveDays(-1)
            Keys.onRightPressed: cursor.moveDays(1)
            Keys.onUpPressed: cursor.moveDays(-7)
            Keys.onDownPressed: cursor.moveDays(7)
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_PageUp) { cursor.moveMonths(-1); event.accepted = true }
                else if (event.key === Qt.Key_PageDown) { cursor.moveMonths(1); event.accepted = true }
                else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    root.accept(); event.accepted = true
                }
            }
            onClicked: (day) => {
                if (cursor.selectable(day)) cursor.select(day)
            }
            delegate: Label {
                id: cell
                required property var model
                readonly property bool chosen: cursor.isSelected(cell.model.date)
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: cell.model.day
                opacity: cell.model.month === cursor.month && cursor.selectable(cell.model.date) ? 1 : 0.35
                color: chosen ? Material.background : Material.foreground
                font.bold: cell.model.today
                background: Rectangle {
                    anchors.centerIn: parent
                    width: 32; height: 32; radius: 16
                    color: Material.accent
                    visible: cell.chosen
                }
            }
        }
    }

    footer: RowLayout {
        Item { Layout.fillWidth: true }
        Button {
            objectName: "dateCancel"
            text: "Cancelar"
            flat: true
            onClicked: root.reject()
        }
        Button {
            objectName: "dateAccept"
            text: "Aceptar"
            flat: true
            onClicked: root.accept()
        }
        Item { Layout.preferredWidth: 8 }
    }
}
