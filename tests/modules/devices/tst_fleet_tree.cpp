#include <QSignalSpy>
#include <QtTest>
#include <nlohmann/json.hpp>

#include "data/models/group_model.h"
#include "data/utils/search_text.h"
#include "modules/devices/controllers/fleet_tree_model.h"
#include "store_fixture.h"
#include "test_program.h"

namespace {
using Json = nlohmann::ordered_json;

// A device record as the server writes it, with what the pane reads of it.
Json device(qint64 id, const char* name, qint64 groupId, Json extra = Json::object()) {
    Json d = {{"id", id},
              {"attributes", Json::object()},
              {"groupId", groupId},
              {"calendarId", 0},
              {"name", name},
              {"uniqueId", "86" + std::to_string(1000 + id)},
              {"status", "online"},
              {"lastUpdate", nullptr},
              {"positionId", nullptr},
              {"phone", nullptr},
              {"model", nullptr},
              {"contact", nullptr},
              {"category", "truck"},
              {"disabled", false},
              {"expirationTime", nullptr}};
    for (auto it = extra.begin(); it != extra.end(); ++it) d[it.key()] = it.value();
    return d;
}

Json position(qint64 id, qint64 deviceId, double speed, Json extra = Json::object()) {
    Json p = StoreFixture::positionJson(id, deviceId,
                                        {{"motion", speed > 0.5}, {"ignition", speed > 0}}, speed);
    for (auto it = extra.begin(); it != extra.end(); ++it) p[it.key()] = it.value();
    return p;
}

QByteArray message(const Json& devices, const Json& positions = Json::array()) {
    return QByteArray::fromStdString(Json{{"devices", devices}, {"positions", positions}}.dump());
}

// The groups of the fixture: two regions, a city under the first, and one whose parent the
// user cannot see.
std::vector<GroupModel> groups() {
    return {{1, QStringLiteral("Región Norte"), 0},
            {2, QStringLiteral("Región Centro"), 0},
            {3, QStringLiteral("Flota Monterrey"), 1},
            {4, QStringLiteral("Externos"), 99}};
}

// The pane's rows as text: "Region (3)" for a header, "  Name" indented by depth.
QStringList rows(FleetTreeModel& tree) {
    tree.flush();
    QStringList out;
    for (int row = 0; row < tree.rowCount(); ++row) {
        const QModelIndex at = tree.index(row);
        const QString indent(at.data(FleetTreeModel::DepthRole).toInt() * 2, u' ');
        const QString name = at.data(DeviceListModel::NameRole).toString();
        out << (at.data(FleetTreeModel::IsGroupRole).toBool()
                    ? QStringLiteral("%1%2 (%3)")
                          .arg(indent, name, at.data(FleetTreeModel::CountTextRole).toString())
                    : indent + name);
    }
    return out;
}

}  // namespace

// The fleet pane's tree over the device store: groups nested as the server nests them, the
// search, the sorts, the filters and the keyboard's row, under QAbstractItemModelTester.
class TestFleetTree : public QObject {
    Q_OBJECT

    // The fixture fleet: two trucks in Monterrey, one in the north region itself, one in the
    // centre, one in a group of a parent the user cannot see, two in no group.
    void fill(StoreFixture& f) {
        f.merge(message(Json::array({device(1, "Grúa 10", 3, {{"contact", "José Núñez"}}),
                                     device(2, "Grúa 2", 3, {{"phone", "+525512345678"}}),
                                     device(3, "Camión Norte", 1, {{"model", "Teltonika FMB920"}}),
                                     device(4, "Pipa Centro", 2), device(5, "Contratista", 4),
                                     device(6, "Bici 01", 0, {{"status", "offline"}}),
                                     device(7, "Auto Libre", 77,
                                            {{"lastUpdate", "2024-01-15T11:59:00.000Z"}})}),
                        Json::array({position(101, 1, 30.0), position(102, 2, 0.0),
                                     position(103, 3, 12.0, {{"geofenceIds", {5, 8}}}),
                                     position(104, 4, 50.0, {{"geofenceIds", {8}}})})));
        f.store().fleetTree()->setGroups(groups());
    }

private slots:
    void searchTextsIgnoreCaseAndAccents_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("accents") << "Grúa Núñez"
                                 << "grua nunez";
        QTest::newRow("capitals") << "CAMIÓN ÁÉÍÓÚ Ü"
                                  << "camion aeiou u";
        QTest::newRow("plain") << "+52 55 1234"
                               << "+52 55 1234";
    }
    void searchTextsIgnoreCaseAndAccents() {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(foldForSearch(text), folded);
    }

    void groupsNestAsTheServerNestsThemWithTheirCounts() {
        StoreFixture f;
        fill(f);
        FleetTreeModel& tree = *f.store().fleetTree();
        // Regions by name, a group of an unseen parent at the top, its subgroups before its
        // devices, devices by name (numbers in order), "Sin grupo" last with the devices of no
        // group and of a group the user cannot see.
        QCOMPARE(
            rows(tree),
            (QStringList{"Externos (1)", "  Contratista", "Región Centro (1)", "  Pipa Centro",
                         "Región Norte (3)", "  Flota Monterrey (2)", "    Grúa 2", "    Grúa 10",
                         "  Camión Norte", "Sin grupo (2)", "  Auto Libre", "  Bici 01"}));
        // A closed group keeps its count and hides what is under it.
        tree.toggleGroup(tree.rowOfGroup(1));
        QCOMPARE(rows(tree),
                 (QStringList{"Externos (1)", "  Contratista", "Región Centro (1)", "  Pipa Centro",
                              "Región Norte (3)", "Sin grupo (2)", "  Auto Libre", "  Bici 01"}));
        QVERIFY(!tree.index(tree.rowOfGroup(1)).data(FleetTreeModel::ExpandedRole).toBool());
        // Without groups the devices are listed flat; a loop of parents is put at the top.
        tree.setGroups({});
        QCOMPARE(rows(tree).size(), 7);
        QVERIFY(!rows(tree).first().startsWith(u' '));
        tree.setGroups({{1, "A", 2}, {2, "B", 1}});
        QCOMPARE(rows(tree).first(), QStringLiteral("A (1)"));
        QVERIFY(rows(tree).contains(QStringLiteral("B (1)")));
    }

    void theSearchFindsByNameIdPhoneContactAndModelInsideGroups_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("name without accent")
            << "grua"
            << QStringList{"Región Norte (2)", "  Flota Monterrey (2)", "    Grúa 2",
                           "    Grúa 10"};
        QTest::newRow("two words, two fields")
            << "GRÚA NÚÑEZ"
            << QStringList{"Región Norte (1)", "  Flota Monterrey (1)", "    Grúa 10"};
        QTest::newRow("unique id") << "861003" << QStringList{"Región Norte (1)", "  Camión Norte"};
        QTest::newRow("phone") << "5512345"
                               << QStringList{"Región Norte (1)", "  Flota Monterrey (1)",
                                              "    Grúa 2"};
        QTest::newRow("contact") << "nunez"
                                 << QStringList{"Región Norte (1)", "  Flota Monterrey (1)",
                                                "    Grúa 10"};
        QTest::newRow("model") << "fmb920" << QStringList{"Región Norte (1)", "  Camión Norte"};
        QTest::newRow("nothing") << "zzz" << QStringList{};
    }
    void theSearchFindsByNameIdPhoneContactAndModelInsideGroups() {
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        StoreFixture f;
        fill(f);
        FleetTreeModel& tree = *f.store().fleetTree();
        QSignalSpy reset(&tree, &QAbstractItemModel::modelReset);
        tree.setSearchText(search);
        QCOMPARE(rows(tree), shown);
        QCOMPARE(tree.noMatches(), shown.isEmpty());
        QCOMPARE(tree.emptyText(), shown.isEmpty()
                                       ? QStringLiteral("Sin resultados para «%1»").arg(search)
                                       : QString());
        // Typing on: the empty list's text follows the search.
        QSignalSpy content(&tree, &FleetTreeModel::contentChanged);
        tree.setSearchText(search + QStringLiteral("zz"));
        rows(tree);
        QCOMPARE(tree.emptyText(), QStringLiteral("Sin resultados para «%1zz»").arg(search));
        QCOMPARE(content.count(), 1);
        tree.clearSearch();
        QCOMPARE(rows(tree).size(), 12);
        // Rows come and go by insertions and removals: the view keeps its delegates.
        QCOMPARE(reset.count(), 0);
    }

    void theCountBarsFilterAndAGeofenceApplyInsideGroups() {
        StoreFixture f;
        fill(f);
        FleetTreeModel& tree = *f.store().fleetTree();
        FleetStateModel& states = *f.store().fleetStates();
        states.toggle(int(FleetState::moving));
        QCOMPARE(rows(tree),
                 (QStringList{"Región Centro (1)", "  Pipa Centro", "Región Norte (2)",
                              "  Flota Monterrey (1)", "    Grúa 10", "  Camión Norte"}));
        states.clearFilter();
        tree.setGeofenceFilter(8, QStringLiteral("Base Monterrey"));
        QCOMPARE(tree.geofenceFilterText(), QStringLiteral("En la geocerca «Base Monterrey»"));
        QCOMPARE(rows(tree), (QStringList{"Región Centro (1)", "  Pipa Centro", "Región Norte (1)",
                                          "  Camión Norte"}));
        // The drawer of the compact view follows the geofence's filter too.
        QCOMPARE(f.store().filteredDeviceList()->rowCount(), 2);
        tree.clearGeofenceFilter();
        QCOMPARE(f.store().filteredDeviceList()->rowCount(), 7);
    }

    void theSortOrdersAndTheKeyboardsRowFollowLiveUpdates() {
        StoreFixture f;
        fill(f);
        FleetTreeModel& tree = *f.store().fleetTree();
        tree.setGroups({});
        QSignalSpy reset(&tree, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&tree, &QAbstractItemModel::layoutChanged);
        // Fastest first; no position last.
        tree.setSortOrder(FleetTreeModel::Sort::speed);
        QCOMPARE(rows(tree), (QStringList{"Pipa Centro", "Grúa 10", "Camión Norte", "Grúa 2",
                                          "Auto Libre", "Bici 01", "Contratista"}));
        tree.setCurrentRow(0);
        QCOMPARE(tree.deviceAt(tree.currentRow()), 4);
        // A live position: Grúa 2 overtakes them all; the keyboard's row stays on its device.
        f.merge(message(Json::array(), Json::array({position(105, 2, 80.0)})));
        QCOMPARE(rows(tree).first(), QStringLiteral("Grúa 2"));
        QCOMPARE(tree.deviceAt(tree.currentRow()), 4);
        QVERIFY(moved.count() >= 1);
        QCOMPARE(reset.count(), 0);
        // State: moving, still with ignition on, still, on line without position, off line.
        tree.setSortOrder(FleetTreeModel::Sort::status);
        QCOMPARE(rows(tree), (QStringList{"Camión Norte", "Grúa 2", "Grúa 10", "Pipa Centro",
                                          "Auto Libre", "Contratista", "Bici 01"}));
        // Newest update first, none last (then by name).
        tree.setSortOrder(FleetTreeModel::Sort::lastUpdate);
        QCOMPARE(rows(tree).first(), QStringLiteral("Auto Libre"));
        tree.moveCurrent(1);
        tree.moveCurrent(-10);
        QCOMPARE(tree.currentRow(), 0);
    }

    // Sorted by name with nothing filtering, a live position redraws its row and moves none;
    // a new name moves it.
    void aLivePositionRedrawsItsRowAndANewNameMovesIt() {
        StoreFixture f;
        fill(f);
        FleetTreeModel& tree = *f.store().fleetTree();
        rows(tree);
        QSignalSpy moved(&tree, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
        f.merge(message(Json::array(), Json::array({position(106, 4, 3.0)})));
        tree.flush();
        QCOMPARE(moved.count(), 0);
        QVERIFY(std::any_of(changed.begin(), changed.end(), [&](const QList<QVariant>& signal) {
            return signal.at(0).toModelIndex().row() == tree.rowOfDevice(4);
        }));
        f.merge(message(Json::array({device(4, "Aaa Pipa", 2)})));
        QCOMPARE(rows(tree).mid(2, 2), (QStringList{"Región Centro (1)", "  Aaa Pipa"}));
        f.merge(message(Json::array({device(4, "Aaa Pipa", 3)})));
        QVERIFY(rows(tree).contains(QStringLiteral("Región Centro (0)")));
        QCOMPARE(rows(tree).at(tree.rowOfGroup(3) + 1), QStringLiteral("    Aaa Pipa"));
    }

    void revealingADeviceClearsWhatHidesItAndOpensItsGroups() {
        StoreFixture f;
        fill(f);
        DevicesController& store = f.store();
        FleetTreeModel& tree = *store.fleetTree();
        tree.toggleGroup(tree.rowOfGroup(1));
        tree.flush();
        tree.toggleGroup(tree.rowOfGroup(3));
        tree.setSearchText(QStringLiteral("pipa"));
        tree.setGeofenceFilter(8, QStringLiteral("Patio"));
        store.fleetStates()->toggle(int(FleetState::stopped));
        rows(tree);
        QVERIFY(tree.hides(1));
        store.revealDevice(1);
        QVERIFY(tree.searchText().isEmpty());
        QVERIFY(!tree.hasGeofenceFilter());
        QVERIFY(!store.fleetStates()->filter());
        const QStringList shown = rows(tree);
        QVERIFY(shown.contains(QStringLiteral("    Grúa 10")));
        QCOMPARE(tree.deviceAt(tree.currentRow()), 1);
        // A filter that lets it through stays.
        store.fleetStates()->toggle(int(FleetState::moving));
        store.revealDevice(1);
        QVERIFY(store.fleetStates()->filter());
    }
};

VELMO_TEST_MAIN(TestFleetTree)
#include "tst_fleet_tree.moc"
