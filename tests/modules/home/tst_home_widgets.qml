import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtTest
import Velmo.Ui
import Velmo.Alarms
import Velmo.Auth
import Velmo.Home
import Velmo.Details
import Velmo.Maps
import Velmo.Testing

// The home map's marker, cluster icon and event pop-up, the settings menu's geofence switch,
// and the list of the keyboard's shortcuts.
TestCase {
    id: test
    name: "HomeWidgets"
    when: windowShown
    width: 400
    height: 400

    Component {
        id: markerComponent
        DeviceMarkerWidget { name: "Camión 3"; categoryImage: "image://category/truck/%23f44336" }
    }
    Component {
        id: clusterComponent
        ClusterIconWidget { x: 150; y: 150; count: 7; chipText: "Camión 3" }
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }
    Component {
        id: shortcutsComponent
        KeyboardShortcutsDialog {
            property HomeUiControllerProbe ui: HomeUiControllerProbe {}
            shortcuts: ui.keyboardShortcuts
            enter: Transition {}
        }
    }
    // The pop-up as the home map makes it: the card from a source over the store.
    Component {
        id: popupComponent
        Item {
            property alias fleet: fleet
            property alias popup: popup
            EventPopupCard {
                id: popup
                card: source.card
                EventCardSource {
                    id: source
                    devicesController: fleet.devicesController
                    deviceId: 1
                }
            }
            FleetFixture { id: fleet }
        }
    }
    Component {
        id: settingsComponent
        MenuSettingsWidget {
            homeUiController: HomeUiControllerProbe {}
            navigator: NavigatorProbe {}
            alarmSettings: AlarmSettings {}
            viewSettings: ViewSettings {}
        }
    }
    Component {
        id: criticalAlertsComponent
        CriticalAlertsDialog {
            settings: AlarmSettings {}
        }
    }

    function findChild(item, objectName) {
        if (item.objectName === objectName)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findChild(item.children[i], objectName)
            if (found)
                return found
        }
        return null
    }

    function centerIn(item, target) {
        return item.mapToItem(target, item.width / 2, item.height / 2)
    }

    function test_marker_turns_the_arrow_and_keeps_the_picture_upright_data() {
        return [
            { tag: "north", course: 0, dx: 0, dy: -1 },
            { tag: "east", course: 90, dx: 1, dy: 0 },
            { tag: "south-west", course: 225, dx: -0.7071, dy: 0.7071 },
        ]
    }
    function test_marker_turns_the_arrow_and_keeps_the_picture_upright(data) {
        const marker = createTemporaryObject(markerComponent, test.Window.contentItem, { course: data.course })
        const symbol = findChild(marker, "markerSymbol")
        const arrow = findChild(marker, "markerArrow")
        const picture = findChild(marker, "markerPicture")
        const c = centerIn(symbol, marker)
        const a = centerIn(arrow, marker)
        const length = Math.hypot(a.x - c.x, a.y - c.y)
        verify(length > 10)
        // Within 3 degrees (the pixel grid moves the glyph by a fraction of a pixel).
        fuzzyCompare((a.x - c.x) / length, data.dx, 0.05)
        fuzzyCompare((a.y - c.y) / length, data.dy, 0.05)
        // The picture's own top edge stays horizontal on screen.
        const left = picture.mapToItem(marker, 0, 0)
        const right = picture.mapToItem(marker, picture.width, 0)
        fuzzyCompare(right.y - left.y, 0, 0.01)
        verify(right.x > left.x)
    }

    function test_marker_name_is_cut_with_an_ellipsis() {
        const marker = createTemporaryObject(markerComponent, test.Window.contentItem,
                                             { name: "Tractocamión de reparto número 12 del norte" })
        const label = findChild(marker, "markerName")
        verify(label.truncated)
        verify(label.width <= marker.width)
    }

    function test_cluster_shows_the_chip_only_for_the_selected_device() {
        const cluster = createTemporaryObject(clusterComponent, test.Window.contentItem)
        const chip = findChild(cluster, "clusterChip")
        const disc = findChild(cluster, "clusterDisc")
        verify(!chip.visible)
        cluster.showChip = true
        verify(chip.visible)
        // The chip's top lies 24 px above the disc's top.
        compare(chip.mapToItem(cluster, 0, 0).y, disc.mapToItem(cluster, 0, 0).y - 24)
        compare(disc.width, 40)
    }

    function test_cluster_disc_is_the_picture_of_its_count_and_colour() {
        const cluster = createTemporaryObject(clusterComponent, test.Window.contentItem)
        const disc = findChild(cluster, "clusterDisc")
        tryCompare(disc, "status", Image.Ready)
        compare(disc.source.toString(), "image://cluster/7/" + Material.primary)
        compare(disc.sourceSize, Qt.size(40, 40))
        cluster.count = 12
        tryCompare(disc, "status", Image.Ready)
        compare(disc.source.toString(), "image://cluster/12/" + Material.primary)
    }

    function test_cluster_takes_clicks_on_its_disc_only_data() {
        return [
            { tag: "centre", x: 20, y: 20, taps: 1 },
            { tag: "near the rim", x: 20, y: 2, taps: 1 },
            { tag: "box corner", x: 3, y: 3, taps: 0 },
            { tag: "other corner", x: 38, y: 37, taps: 0 },
        ]
    }

    function test_cluster_takes_clicks_on_its_disc_only(data) {
        const cluster = createTemporaryObject(clusterComponent, test.Window.contentItem)
        const disc = findChild(cluster, "clusterDisc")
        const spy = createTemporaryObject(spyComponent, test,
                                          { target: cluster, signalName: "tapped" })
        mouseClick(disc, data.x, data.y)
        compare(spy.count, data.taps)
    }

    function test_geofence_switch_changes_its_eye_each_press() {
        const menu = createTemporaryObject(settingsComponent, test.Window.contentItem)
        const button = findChild(menu, "settingsShowGeofences")
        compare(button.icon, "visibility_off")
        const action = findChild(button, "menuAction")
        mouseClick(action)
        verify(menu.homeUiController.showGeofences)
        compare(button.icon, "visibility")
        mouseClick(action)
        verify(!menu.homeUiController.showGeofences)
        compare(button.icon, "visibility_off")
    }

    function test_mute_entry_switches_the_alarm_sound_and_asks_for_the_critical_list() {
        const menu = createTemporaryObject(settingsComponent, test.Window.contentItem)
        const mute = findChild(menu, "settingsMute")
        const before = menu.alarmSettings.muted
        compare(mute.label, "Silenciar")
        mouseClick(findChild(mute, "menuAction"))
        compare(menu.alarmSettings.muted, !before)
        compare(mute.icon, before ? "volume_up" : "volume_off")
        mouseClick(findChild(mute, "menuAction"))
        compare(menu.alarmSettings.muted, before)
        const asked = createTemporaryObject(spyComponent, test,
                                            { target: menu, signalName: "criticalAlertsRequested" })
        const critical = findChild(menu, "settingsCriticalAlerts")
        compare(critical.label, "Alertas críticas")
        mouseClick(findChild(critical, "menuAction"))
        compare(asked.count, 1)
    }

    function test_critical_alerts_switch_a_kind_by_keyboard() {
        const dialog = createTemporaryObject(criticalAlertsComponent, test.Window.contentItem)
        dialog.settings.restoreDefaults()
        dialog.open()
        tryVerify(() => dialog.opened)
        const list = findChild(dialog.contentItem, "criticalKindsList")
        verify(list)
        tryVerify(() => list.count > 30)
        list.forceActiveFocus()
        // "sos" is on by default, "panic" (no server raises it) and the first kind are off.
        let sos = 0
        while (list.itemAtIndex(sos).text !== "Botón de pánico (SOS)")
            ++sos
        verify(list.itemAtIndex(sos).checked)
        compare(list.itemAtIndex(sos + 1).text, "Pánico")
        verify(!list.itemAtIndex(sos + 1).checked)
        verify(!list.itemAtIndex(0).checked)
        list.currentIndex = 0
        keyClick(Qt.Key_Space)
        compare(dialog.settings.criticalKinds.length, 5)
        verify(list.itemAtIndex(0).checked)
        keyClick(Qt.Key_Space)
        compare(dialog.settings.criticalKinds.length, 4)
        mouseClick(findChild(dialog.footer, "criticalDefaultsButton"))
        compare(dialog.settings.criticalKinds, ["sos", "fallDown", "accident", "tampering"])
    }

    function test_shortcuts_list_every_key_with_its_action_in_order() {
        const dialog = createTemporaryObject(shortcutsComponent, test.Window.contentItem)
        dialog.open()
        tryVerify(() => dialog.opened)
        const labels = []
        const collect = item => {
            if (item instanceof Label && item.visible && item.text !== "")
                labels.push(item.text)
            for (let i = 0; i < item.children.length; ++i)
                collect(item.children[i])
        }
        collect(dialog.contentItem)
        compare(labels.length, 26)
        compare(labels.slice(0, 4), ["Ctrl+F", "Buscar una unidad (selecciona lo ya escrito)",
                                     "Ctrl+B", "Mostrar u ocultar el panel de flota"])
        compare(labels.slice(8, 10), ["Inicio  Fin", "Ir a la primera o a la última fila"])
        compare(labels.slice(12, 16), ["Espacio", "Abrir o cerrar el grupo marcado",
                                       "F", "Seguir a la unidad seleccionada, o dejar de seguirla"])
        compare(labels.slice(18, 20), ["Esc", "Cerrar el menú, panel o lista abiertos"])
        compare(labels.slice(24), ["← → ↑ ↓  + −", "Mover y acercar el mapa (con el mapa marcado)"])
    }

    function test_popup_shows_the_card_of_its_device() {
        const h = createTemporaryObject(popupComponent, test.Window.contentItem)
        // Before the store has the device, its id stands for the name.
        compare(findChild(h.popup, "popupTitle").text, "🚗 1")
        h.fleet.loadFleet()
        compare(findChild(h.popup, "popupTitle").text, "🚗 Camión 3")
        compare(findChild(h.popup, "popupType").text, "Evento: ")
        compare(findChild(h.popup, "popupDescription").text, "Descripción: Sin descripción")
        compare(findChild(h.popup, "popupTime").text, "Hora: Sin hora")
    }

    function test_settings_entries_open_their_routes() {
        const menu = createTemporaryObject(settingsComponent, test.Window.contentItem)
        for (const name of ["settingsAccount", "settingsGeofences", "settingsNotifications"])
            mouseClick(findChild(findChild(menu, name), "menuAction"))
        compare(menu.navigator.opened, ["/account", "/geofences", "/notifications"])
    }
}
