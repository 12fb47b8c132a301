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
    name: "DetailsPage"
    when: windowShown
    width: 600
    height: 800

    Component {
        id: fleetComponent
        FleetFixture {}
    }
    Component {
        id: navigatorComponent
        NavigatorProbe {}
    }
    Component {
        id: pageComponent
        DetailsPage { anchors.fill: parent }
    }

    // The page reads the store once, when made; the store is filled and selected before.
    function openPage(selectedId) {
        const fleet = createTemporaryObject(fleetComponent, testCase)
        fleet.loadFleet()
        if (selectedId)
            fleet.select(selectedId)
        const navigator = createTemporaryObject(navigatorComponent, testCase)
        // TestCase itself is invisible; views go on the window's own content item.
        const page = createTemporaryObject(pageComponent, testCase.Window.contentItem, {
            navigator: navigator,
            devicesController: fleet.devicesController })
        return { fleet: fleet, navigator: navigator, page: page }
    }

    function test_without_selection() {
        const t = openPage(0)
        compare(findChild(t.page, "titleLabel").text, "Detalles")
        const empty = findChild(t.page, "emptyLabel")
        verify(empty.visible)
        compare(empty.text, "No hay dispositivo seleccionado")
    }

    function test_selected_device_and_its_position() {
        const t = openPage(1)
        compare(findChild(t.page, "titleLabel").text, "Detalles del dispositivo")
        verify(!findChild(t.page, "emptyLabel").visible)
        compare(findChild(t.page, "deviceTiles").count, 6)
        const positions = findChild(t.page, "positionTiles")
        compare(positions.count, 11)
        compare(positions.itemAt(0).value, "101")

        // Opened once: a later position does not reach the screen.
        t.fleet.addPosition(102, 1, "{}", 5, "")
        compare(positions.itemAt(0).value, "101")
    }

    function test_back_button_goes_back() {
        const t = openPage(1)
        mouseClick(findChild(t.page, "backButton"))
        compare(t.navigator.backs, 1)
    }
}
