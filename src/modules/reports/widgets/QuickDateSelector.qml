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
            // The filled buttons' indigo in both schemes: white text on it reads (the dark
            // scheme's light accent under white text did not).
            Material.accent: Material.color(Material.Indigo)
            text: (selected ? "✓ " : "") + chip.modelData.label
            contentItem: ButtonLabel {
                text: chip.text
                font: chip.font
                color: chip.selected ? Theme.onPrimary : chip.Material.foreground
            }
            onClicked: root.controller.applyQuickChoice(chip.modelData.choice)
        }
    }
}
