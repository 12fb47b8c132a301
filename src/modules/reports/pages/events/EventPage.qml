import QtQuick
import QtQuick.Controls
import Velmo.Core
import Velmo.Maps
import Velmo.Reports

// The position of a event on the map with its values; "Sin datos del evento" without one.
Page {
    id: page
    // What a screen reader says for the screen.
    Accessible.name: "Evento"

    required property Navigator navigator
    required property ReportsController reportsController
    required property BaseMapController baseMapController

    header: ReportAppBar {
        title: "Evento"
        onBackRequested: page.navigator.back()
    }

    SinglePositionView {
        anchors.fill: parent
        reportsController: page.reportsController
        baseMapController: page.baseMapController
    }
}
