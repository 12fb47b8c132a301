import QtQuick
import QtTest
import Velmo.Ui
import Velmo.Auth
import Velmo.Home
import Velmo.Details
import Velmo.Maps
import Velmo.Testing

TestCase {
    id: testCase
    name: "DrawerWidget"
    when: windowShown
    width: 800
    height: 600

    // The drawer first: children go in order, so the view never outlives the store.
    Component {
        id: harnessComponent
        Item {
            property alias fleet: fleet
            property alias drawer: drawer
            anchors.fill: parent
            // Transitions without animation: the drawer opens and closes at once.
            DrawerWidget {
                id: drawer
                devicesController: fleet.devicesController
                enter: Transition {}
                exit: Transition {}
            }
            FleetFixture { id: fleet }
        }
    }

    function openDrawer() {
        // TestCase itself is invisible; views go on the window's own content item.
        const h = createTemporaryObject(harnessComponent, testCase.Window.contentItem)
        h.fleet.loadFleet()
        h.drawer.open()
        // Place the drawer and lay its column out, as the next frame would.
        waitForItemPolished(findChild(h.drawer.contentItem, "drawerColumn"))
        const list = findChild(h.drawer.contentItem, "deviceList")
        list.forceLayout()
        return { fleet: h.fleet, drawer: h.drawer, list: list }
    }

    function names(list) {
        const out = []
        for (let i = 0; i < list.count; ++i)
            out.push(list.itemAtIndex(i).name)
        return out
    }

    function rowNamed(list, name) {
        for (let i = 0; i < list.count; ++i) {
            if (list.itemAtIndex(i).name === name)
                return list.itemAtIndex(i)
        }
        return null
    }

    function test_rows_show_the_store_texts() {
        const t = openDrawer()
        compare(names(t.list), ["Camión 3", "camioneta", "Auto 1"])
        const noPosition = rowNamed(t.list, "camioneta")
        compare(findChild(noPosition, "speedLabel").text, "-- km/h")
        compare(findChild(noPosition, "lastUpdateLabel").text, "Desconocido")
        compare(findChild(noPosition, "ignitionIcon").name, "question_mark")
        const moving = rowNamed(t.list, "Auto 1")
        compare(findChild(moving, "speedLabel").text, "50.0 km/h")
        compare(findChild(moving, "lastUpdateLabel").text, "hace 3 horas")
        compare(findChild(moving, "batteryText").text, "85%")
    }

    function test_search_writes_the_store_and_filters_rows() {
        const t = openDrawer()
        const search = findChild(t.drawer.contentItem, "searchField")
        compare(search.placeholderText, "Buscar dispositivo...")
        search.forceActiveFocus()
        keyClick("C")
        keyClick("A")
        keyClick("M")
        compare(t.fleet.devicesController.searchQuery, "CAM")
        t.list.forceLayout()
        compare(names(t.list), ["Camión 3", "camioneta"])
        search.text = ""
        compare(t.fleet.devicesController.searchQuery, "")
        compare(t.list.count, 3)
    }

    function test_row_tap_closes_the_drawer_and_selects_the_device() {
        const t = openDrawer()
        compare(t.drawer.position, 1)
        const row = rowNamed(t.list, "Auto 1")
        mouseClick(row)
        verify(!t.drawer.opened)
        verify(t.fleet.devicesController.hasSelection)
        compare(t.fleet.devicesController.selectedDeviceId, 3)
        // The empty exit transition ends on the next turn of the event loop.
        tryCompare(t.drawer, "visible", false)
    }
}
