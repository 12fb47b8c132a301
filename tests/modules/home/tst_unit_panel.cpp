#include <QtTest>
#include <nlohmann/json.hpp>

#include "data/models/device_model.h"
#include "data/models/position_model.h"
#include "data/utils/date_text.h"
#include "data/utils/dates_utils.h"
#include "modules/home/controllers/unit_panel_model.h"
#include "test_program.h"

namespace {
using Json = nlohmann::ordered_json;

DeviceModel unit(Json extra = Json::object()) {
    Json d = {{"id", 7},
              {"attributes", {{"driverUniqueId", "CHOFER-7"}}},
              {"groupId", 0},
              {"calendarId", 0},
              {"name", "Grúa 07"},
              {"uniqueId", "861234"},
              {"status", "online"},
              {"lastUpdate", "2024-01-15T11:58:00.000Z"},
              {"positionId", 70},
              {"phone", "+525512345678"},
              {"model", nullptr},
              {"contact", "Ramón Núñez"},
              {"category", "crane"},
              {"disabled", false},
              {"expirationTime", nullptr}};
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
    return DeviceModel::fromJson(d);
}

PositionModel fix(Json attributes, Json address, Json geofenceIds) {
    return PositionModel::fromJson({{"id", 70},
                                    {"attributes", std::move(attributes)},
                                    {"deviceId", 7},
                                    {"protocol", "teltonika"},
                                    {"serverTime", "2024-01-15T11:58:00.000Z"},
                                    {"deviceTime", "2024-01-15T11:58:00.000Z"},
                                    {"fixTime", "2024-01-15T11:58:00.000Z"},
                                    {"valid", true},
                                    {"latitude", 25.68661},
                                    {"longitude", -100.31611},
                                    {"altitude", 540.0},
                                    {"speed", 27.0},
                                    {"course", 90.0},
                                    {"address", std::move(address)},
                                    {"accuracy", 0.0},
                                    {"network", nullptr},
                                    {"geofenceIds", std::move(geofenceIds)}});
}

QStringList lines(const DeviceModel& device, const PositionModel* position) {
    const QDateTime now(QDate(2024, 1, 15), QTime(12, 0), Qt::UTC);
    QStringList out;
    const auto names = [](qint64 id) {
        return id == 3 ? QStringLiteral("Base Monterrey") : QString();
    };
    for (const auto& row : UnitPanelModel::linesFor(device, position, now, names))
        out << row.info.label + QStringLiteral(": ") + row.info.value;
    return out;
}
}  // namespace

// The unit's panel: the lines a dispatcher asks about, from the device and its last position.
class TestUnitPanel : public QObject {
    Q_OBJECT

private slots:
    void theLinesOfAUnitWithEverything() {
        const PositionModel p = fix({{"ignition", true},
                                     {"batteryLevel", 35},
                                     {"charge", true},
                                     {"odometer", 123456789},
                                     {"hours", 34200000}},
                                    "Av. Constitución 100, Monterrey", Json::array({3, 9}));
        const QString time = formatLocalDateTime(*parseIsoDateTime("2024-01-15T11:58:00.000Z"),
                                                 kDateTimeSecondsPattern);
        QCOMPARE(
            lines(unit(), &p),
            (QStringList{"Última actualización: hace 2 minutos · " + time,
                         "Dirección: Av. Constitución 100, Monterrey", "Velocidad: 50.0 km/h",
                         "Encendido: Encendido", "Batería: 35% (cargando)", "Conductor: CHOFER-7",
                         "Contacto: Ramón Núñez · +525512345678", "Odómetro: 123,456.8 km",
                         "Horas de motor: 10 h", "Geocercas: Base Monterrey, Geocerca 9"}));
    }

    void theLinesOfAUnitWithLittle() {
        const DeviceModel bare = unit({{"attributes", Json::object()},
                                       {"phone", nullptr},
                                       {"contact", nullptr},
                                       {"lastUpdate", nullptr}});
        const PositionModel p = fix(Json::object(), nullptr, nullptr);
        const QStringList shown = lines(bare, &p);
        QCOMPARE(shown.at(1), QStringLiteral("Dirección: 25.68661, -100.31611"));
        QCOMPARE(shown.at(3), QStringLiteral("Encendido: Apagado"));
        QCOMPARE(shown.at(4), QStringLiteral("Batería: Sin dato"));
        // A voltage without a level reads in volts.
        const PositionModel volts = fix({{"battery", 4.01}}, nullptr, nullptr);
        QCOMPARE(lines(bare, &volts).at(4), QStringLiteral("Batería: 4.01 V"));
        QVERIFY(!shown.join(u'|').contains(QStringLiteral("Conductor")));
        QVERIFY(shown.contains(QStringLiteral("Contacto: Sin contacto")));
        QVERIFY(shown.contains(QStringLiteral("Odómetro: Sin dato")));
        QCOMPARE(shown.last(), QStringLiteral("Geocercas: Fuera de geocercas"));
        // Without a position: the update is unknown and nothing of a fix is made up.
        const QStringList none = lines(bare, nullptr);
        QCOMPARE(none.at(0), QStringLiteral("Última actualización: Desconocido"));
        QCOMPARE(none.at(1), QStringLiteral("Dirección: Sin posición"));
        QCOMPARE(none.at(2), QStringLiteral("Velocidad: Sin dato"));
    }
};

VELMO_TEST_GUILESS_MAIN(TestUnitPanel)
#include "tst_unit_panel.moc"
