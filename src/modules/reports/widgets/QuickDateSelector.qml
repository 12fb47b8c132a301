pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Velmo.Reports
import Velmo.Ui

// The quick choices "Hoy" and "Ayer" as chips; a tap applies the choice again even when it is
// the selected one.
Row {
    id: root

    required property DatesFormController controller

    spacing: Theme.spacingSmall

    Repeater {
        model: [
            { label: "Hoy", choice: "hoy" },
            { label: "Ayer", choice: "ayer" }
        ]
        Button {
            id: chip
            required property var modelData
            objectName: "chip" + chip.modelData.label
            readonly property bool selected: root.controller.quickSelectName === chip.modelData.choice
            checkable: false
            highlighted: selected
            font.capitalization: Font.MixedCase
            flat: !selected
            text: (selected ? "✓ " : "") + chip.modelData.label
            onClicked: root.controller.applyQuickChoice(chip.modelData.choice)
        }
    }
}
