import QtQuick
import QtTest
import Velmo.Ui
import Velmo.Auth
import Velmo.Home
import Velmo.Details
import Velmo.Maps

// The icon font and the category pictures every view relies on.
TestCase {
    name: "SharedViews"
    when: windowShown
    width: 200
    height: 200

    Component {
        id: iconComponent
        MaterialIcon { size: 24 }
    }
    Component {
        id: filledComponent
        FilledButton { text: "Guardar"; iconName: "save" }
    }
    Component {
        id: imageComponent
        Image { sourceSize.width: 32; sourceSize.height: 32 }
    }

    function test_icon_draws_one_glyph_for_a_name() {
        // A name drawn as letters would be several glyphs wide; the ligature is one square glyph.
        const icon = createTemporaryObject(iconComponent, this, { name: "battery_charging_full" })
        verify(icon.implicitWidth > 0)
        verify(icon.implicitWidth <= 30, "width " + icon.implicitWidth)
    }

    function test_category_picture_loads_for_known_unknown_and_hostile_names_data() {
        return [
            { tag: "known", category: "truck" },
            { tag: "unknown", category: "zeppelin" },
            { tag: "path", category: "..%2F..%2Flogo" },
            { tag: "empty", category: "" },
        ]
    }
    function test_category_picture_loads_for_known_unknown_and_hostile_names(data) {
        const image = createTemporaryObject(imageComponent, this,
            { source: "image://category/" + data.category + "/%234caf50" })
        tryCompare(image, "status", Image.Ready)
        compare(image.implicitWidth, 32)
    }

    // The shared pieces read the theme of their own module: the filled button's text is drawn
    // on its colour, and its padding and text size are the scale's.
    function test_filled_button_takes_the_theme() {
        const button = createTemporaryObject(filledComponent, this)
        compare(button.contentItem.color, Theme.onPrimary)
        compare(button.topPadding, Theme.spacing)
        compare(button.font.pixelSize, Theme.textBody)
        verify(button.implicitHeight >= Theme.textBody + 2 * Theme.spacing)
    }
}
