import QtQuick
import QtQuick.Controls.Material
import Velmo.Ui

// A translucent surface floating over a map (buttons, chips, pop-up cards, panels): the
// scheme's dialog colour at 90 % with a faint edge, so the map shows through a little in
// either scheme.
Rectangle {
    color: Qt.rgba(Material.dialogColor.r, Material.dialogColor.g, Material.dialogColor.b, 0.9)
    border.color: Qt.rgba(0, 0, 0, 0.08)
    radius: Theme.radius
}
