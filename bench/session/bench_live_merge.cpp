// Live merge throughput: socket messages of 100 positions, and of one (a tracking server sends
// each record as a message of its own after the first message), read whole and merged into a
// store of 10,000 devices (one core, no window). Reported as positions per second.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <nlohmann/json.hpp>
#include <random>

#include "base/manual_scheduler.h"
#include "core/config/app_config.h"
#include "core/container/service_container.h"
#include "core/services/api_service.h"
#include "data/models/socket_model.h"
#include "data/repositories/devices_repository.h"
#include "modules/devices/controllers/devices_controller.h"

namespace {

constexpr int kDevices = 10000;

// Only the id, name, uniqueId and positionId vary: id 7 gives "Unidad 7" and "100007". The empty
// attributes need object(), since empty braces would make a JSON null.
nlohmann::ordered_json device(int id) {
    return {{"id", id},
            {"attributes", nlohmann::ordered_json::object()},
            {"groupId", 0},
            {"calendarId", 0},
            {"name", "Unidad " + std::to_string(id)},
            {"uniqueId", std::to_string(100000 + id)},
            {"status", "online"},
            {"lastUpdate", "2024-05-01T10:00:00.000Z"},
            {"positionId", id},
            {"phone", nullptr},
            {"model", nullptr},
            {"contact", nullptr},
            {"category", "car"},
            {"disabled", false}};
}

std::string message(std::mt19937& rng, int& nextId, int perMessage) {
    std::uniform_int_distribution<int> pick(1, kDevices);
    std::uniform_real_distribution<double> jitter(-0.5, 0.5);
    nlohmann::ordered_json positions = nlohmann::ordered_json::array();
    for (int i = 0; i < perMessage; ++i) {
        const int id = pick(rng);
        positions.push_back({{"id", ++nextId},
                             {"attributes",
                              {{"ignition", true},
                               {"motion", true},
                               {"batteryLevel", 87},
                               {"distance", 12.5},
                               {"totalDistance", 123456.7},
                               {"sat", 9},
                               {"hdop", 0.8},
                               {"rssi", 4}}},
                             {"deviceId", id},
                             {"protocol", "osmand"},
                             {"serverTime", "2024-05-01T10:00:01.000Z"},
                             {"deviceTime", "2024-05-01T10:00:00.000Z"},
                             {"fixTime", "2024-05-01T10:00:00.000Z"},
                             {"outdated", false},
                             {"valid", true},
                             {"latitude", 19.43 + jitter(rng)},
                             {"longitude", -99.13 + jitter(rng)},
                             {"altitude", 2240.0},
                             {"speed", 23.5},
                             {"course", 90.0},
                             {"address", "Av. Reforma 222, Ciudad de México"},
                             {"accuracy", 5.0},
                             {"network", nullptr}});
    }
    return nlohmann::ordered_json{{"positions", positions}}.dump();
}

void BM_LiveMerge(benchmark::State& state) {
    ServiceContainer c;
    c.putInstance<AppConfig>([] { return std::make_shared<AppConfig>(); }, true);
    c.putInstance<Scheduler>([] { return std::make_shared<ManualScheduler>(); }, true);
    c.lazyPut<ApiService>(
        [&c] { return std::make_shared<ApiService>(c, c.find<Scheduler>(), std::nullopt); });
    c.lazyPut<DevicesRepository>(
        [&c] { return std::make_shared<DevicesRepository>(c.find<ApiService>()); });
    DevicesController store(c);
    std::vector<DeviceModel> devices;
    for (int id = 1; id <= kDevices; ++id) devices.push_back(DeviceModel::fromJson(device(id)));
    store.updateDevices(std::move(devices));

    const int perMessage = int(state.range(0));
    std::mt19937 rng(7);
    int nextId = 0;
    std::vector<QByteArray> messages;
    for (int i = 0; i < 64 * 100 / perMessage; ++i)
        messages.push_back(QByteArray::fromStdString(message(rng, nextId, perMessage)));

    std::size_t i = 0;
    for (auto _ : state) {
        SocketModel model = SocketModel::fromText(messages[i++ % messages.size()]);
        store.updatePositions(std::move(*model.positions));
    }
    state.SetItemsProcessed(state.iterations() * perMessage);
}
BENCHMARK(BM_LiveMerge)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Exists before the benchmark body builds its Qt objects and outlives them all.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
