import QtQuick
import QtTest
import Velmo.Ui
import Velmo.Details
import Velmo.Testing

TestCase {
    id: testCase
    name: "PositionPanel"
    when: windowShown
    width: 800
    height: 600

    // The panel first: children go in order, so the view never outlives its model.
    Component {
        id: harnessComponent
        Item {
            property alias fleet: fleet
            property alias model: model
            property alias panel: panel
            PositionPanel { id: panel; panel: model }
            PositionPanelModel { id: model }
            FleetFixture { id: fleet }
        }
    }

    // A panel following a store with the given device selected (none: a panel without store).
    function panelFor(deviceId, width) {
        // TestCase itself is invisible; views go on the window's own content item.
        const h = createTemporaryObject(harnessComponent, testCase.Window.contentItem)
        if (width)
            h.panel.width = width
        if (deviceId) {
            h.fleet.loadFleet()
            h.fleet.select(deviceId)
            h.model.devicesController = h.fleet.devicesController
        }
        settle(h.panel)
        return { fleet: h.fleet, panel: h.panel, tiles: findChild(h.panel, "tiles") }
    }

    // Lays the panel and its tiles out, as the next frame would.
    function settle(panel) {
        const column = findChild(panel, "panelColumn")
        if (isPolishScheduled(column))
            waitForItemPolished(column)
        const tiles = findChild(panel, "tiles")
        for (let i = 0; i < tiles.count; ++i) {
            const row = findChild(tiles.itemAt(i), "tileRow")
            if (isPolishScheduled(row))
                waitForItemPolished(row)
        }
    }

    function tileLabelled(tiles, label) {
        for (let i = 0; i < tiles.count; ++i) {
            if (tiles.itemAt(i).label === label)
                return tiles.itemAt(i)
        }
        return null
    }

    function test_sized_from_the_window() {
        const t = panelFor(1)
        compare(t.panel.width, 720)
        compare(t.panel.height, 204)
    }

    function test_bare_position_shows_header_and_eleven_tiles() {
        const t = panelFor(1)
        compare(t.tiles.count, 11)
        compare(findChild(t.panel, "nameLabel").text, "Camión 3")
        compare(findChild(t.panel, "fixTimeLabel").text, "15-01-2024 11:57:59 AM")
        verify(findChild(t.panel, "headerRow").visible)
        verify(!findChild(t.panel, "noDataLabel").visible)
        // 720 px less the margins holds three tiles of at most 250 px per row.
        const first = t.tiles.itemAt(0)
        verify(first.width <= 250)
        fuzzyCompare(first.width / first.height, 2.5, 0.001)
        compare(t.tiles.itemAt(2).y, first.y)
        verify(t.tiles.itemAt(3).y > first.y)
    }

    function test_without_position_says_no_device_data() {
        const panel = panelFor(0).panel
        verify(findChild(panel, "noDataLabel").visible)
        compare(findChild(panel, "noDataLabel").text, "No device data")
        compare(findChild(panel, "tiles").count, 0)
    }

    function test_long_address_is_cut_after_two_lines() {
        const t = panelFor(1)
        t.fleet.addPosition(900, 1, "{}", 0,
            "Avenida Insurgentes Sur 1605, Colonia San José Insurgentes, Alcaldía Benito Juárez, "
            + "Ciudad de México, Código Postal 03900, México, cerca del cruce con Barranca del Muerto")
        settle(t.panel)
        const tile = tileLabelled(t.tiles, "Dirección")
        verify(tile !== null)
        const value = findChild(tile, "valueText")
        compare(value.lineCount, 2)
        verify(value.truncated)
    }

    function test_narrow_window_shows_one_tile_per_row_and_scrolls() {
        const t = panelFor(1, 220)
        const scroller = findChild(t.panel, "tileScroller")
        compare(scroller.columns, 1)
        for (let i = 1; i < t.tiles.count; ++i) {
            compare(t.tiles.itemAt(i).x, 0)
            verify(t.tiles.itemAt(i).y > t.tiles.itemAt(i - 1).y)
        }
        verify(scroller.contentHeight > scroller.height)
    }

    function test_new_position_updates_the_same_tiles() {
        const t = panelFor(1)
        const first = t.tiles.itemAt(0)
        compare(first.value, "101")
        t.fleet.addPosition(102, 1, "{\"ignition\":true}", 10, "")
        verify(t.tiles.itemAt(0) === first)
        compare(first.value, "102")
        compare(tileLabelled(t.tiles, "Encendido").value, "Sí")
    }
}
