// Reading one live-channel message of 1,000 positions, each with the full attribute set, a
// network with two cell towers and geofence ids, written the way the server writes its JSON
// (reals always with a fraction). The same text is also parsed by nlohmann alone, so that the
// cost of the strict readers and the records shows beside the cost of parsing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "records/models/socket_model.h"
#include "records/utils/json_readers.h"
#include "records/utils/number_text.h"

namespace {

// The generator, the count check and the item rate share this number, so changing it here keeps
// all three in step.
constexpr int kPositions = 1000;

// A small deterministic generator (64-bit LCG), so every run reads the same text.
class Lcg {
public:
    // The state wraps modulo 2^64. The shift drops the 11 low bits, the weakest ones of such a
    // generator, and leaves 53, which a double holds exactly; divided by 2^53 the result is at
    // least 0 and always under 1.
    double unit() {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }
    // Truncation gives 0 to n - 1 for a positive n, so below(2) is 0 or 1. Each call advances the
    // state once, so adding or removing a draw changes the values after it.
    int below(int n) { return static_cast<int>(unit() * n); }

private:
    uint64_t state_ = 20240305;
};

std::string real(double v) {
    return formatShortest(v).toStdString();
}

// Turns a second count into a time on one fixed date: 28807 becomes 08:00:07. Hours wrap at 24
// while the date stays, so counts from 86400 up would start the same day again. The text is 29
// characters, well inside the buffer.
std::string isoTime(int secondsOfDay) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "2024-03-05T%02d:%02d:%02d.000+00:00", secondsOfDay / 3600 % 24,
                  secondsOfDay / 60 % 60, secondsOfDay % 60);
    return buf;
}

std::string makeMessage() {
    Lcg rng;
    std::string out = "{\"positions\":[";
    for (int i = 0; i < kPositions; ++i) {
        if (i > 0) out += ',';
        // Positions start at 08:00:00 and are 7 seconds apart; the last, i = 999, is at 28800 +
        // 6993 = 35793, or 09:56:33, so no time wraps past midnight.
        const int t = 8 * 3600 + i * 7;
        // Drawn before the attributes although written after them; moving this line would change
        // the whole text.
        const double lat = 19.0 + rng.unit(), lon = -99.5 + rng.unit();
        out += "{\"id\":" + std::to_string(100000 + i);
        out += ",\"attributes\":{";
        out += "\"alarm1Status\":" + std::to_string(rng.below(2));
        out += ",\"otherStatus\":" + std::to_string(rng.below(4));
        out += ",\"alarm2Status\":" + std::to_string(rng.below(2));
        out += ",\"alarm3Status\":" + std::to_string(rng.below(2));
        out += ",\"engineStatus\":" + std::to_string(rng.below(2));
        out += ",\"distance\":" + real(rng.unit() * 500 + 0.5);
        out += ",\"totalDistance\":" + real(1e6 + rng.unit() * 1e6);
        // The std::string is needed because two plain character pointers cannot be added; the
        // boolean is written as a bare JSON word, without quotes.
        out += std::string(",\"motion\":") + (rng.below(2) ? "true" : "false");
        out += ",\"hours\":" + std::to_string(rng.below(10000000));
        out += std::string(",\"ignition\":") + (rng.below(2) ? "true" : "false");
        out += std::string(",\"blocked\":") + (rng.below(2) ? "true" : "false");
        out += ",\"batteryLevel\":" + std::to_string(rng.below(101));
        out += std::string(",\"charge\":") + (rng.below(2) ? "true" : "false");
        out += ",\"power\":" + real(11.5 + rng.unit() * 2);
        out += ",\"battery\":" + real(3.3 + rng.unit());
        out += ",\"type\":" + std::to_string(rng.below(10));
        out += ",\"status\":" + std::to_string(rng.below(300));
        // The minus sign turns the draw into 0 down to -109.
        out += ",\"rssi\":" + std::to_string(-rng.below(110));
        out += ",\"sat\":" + std::to_string(rng.below(20));
        out += ",\"event\":" + std::to_string(rng.below(100));
        out += ",\"hdop\":" + real(0.5 + rng.unit() * 3);
        out += ",\"odometer\":" + std::to_string(100000 + rng.below(900000));
        out += ",\"input\":" + std::to_string(rng.below(4));
        out += ",\"output\":" + std::to_string(rng.below(4));
        out += ",\"adc1\":" + real(rng.unit() * 5);
        // Unlike adc1, this value is a quoted string with a unit, so the readers meet both a
        // number and text among the attributes.
        out += ",\"adc2\":\"" + real(rng.unit() * 5) + "V\"";
        out += ",\"adc3\":" + std::to_string(rng.below(4096));
        out += ",\"result\":\"Cut off fuel supply: Success!\"";
        out += ",\"io239\":1,\"fuel\":" + real(rng.unit() * 80);  // keys the record drops
        // Ids run from 1 to 200 and repeat, so each device has five positions in the message: i =
        // 0, 200, 400, 600 and 800 all belong to device 1.
        out += "},\"deviceId\":" + std::to_string(1 + i % 200);
        out += ",\"protocol\":\"gt06\"";
        out += ",\"serverTime\":\"" + isoTime(t + 1) + "\"";
        out += ",\"deviceTime\":\"" + isoTime(t) + "\"";
        out += ",\"fixTime\":\"" + isoTime(t) + "\"";
        out += ",\"outdated\":false,\"valid\":true";
        out += ",\"latitude\":" + real(lat) + ",\"longitude\":" + real(lon);
        out += ",\"altitude\":" + real(2200 + rng.unit() * 100);
        out += ",\"speed\":" + real(rng.unit() * 60);
        // The whole number is cast so that it is written as a real like the other measurements;
        // std::to_string on the int would give it no fraction.
        out += ",\"course\":" + real(static_cast<double>(rng.below(360)));
        out += ",\"address\":\"Av. Insurgentes Sur " + std::to_string(rng.below(3000)) + ", CDMX\"";
        out += ",\"accuracy\":0.0";
        out += ",\"network\":{\"radioType\":\"gsm\",\"considerIp\":false,\"cellTowers\":[";
        for (int c = 0; c < 2; ++c) {
            if (c > 0) out += ',';
            out += "{\"cellId\":" + std::to_string(10000 + rng.below(50000)) +
                   ",\"locationAreaCode\":" + std::to_string(rng.below(999)) +
                   ",\"mobileCountryCode\":334,\"mobileNetworkCode\":20}";
        }
        // The two ranges, 0 to 49 and 50 to 99, do not overlap, so a position never lists the same
        // geofence twice.
        out += "]},\"geofenceIds\":[" + std::to_string(rng.below(50)) + "," +
               std::to_string(50 + rng.below(50)) + "]}";
    }
    out += "]}";
    return out;
}

// Built on the first call and kept until the program ends. The benchmarks call this before their
// loops, so making the text is not timed.
const std::string& message() {
    static const std::string text = makeMessage();
    return text;
}

// The baseline for the readers: ordered_json keeps keys in the order they were written. Each
// document is also destroyed inside the loop, so freeing it is part of the time.
void BM_NlohmannOrderedParse(benchmark::State& state) {
    const std::string& text = message();
    for (auto _ : state) {
        auto json = nlohmann::ordered_json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The same text into the default json type, which keeps its keys sorted in a map; the difference
// from the ordered run is the price of the container.
void BM_NlohmannUnorderedParse(benchmark::State& state) {
    const std::string& text = message();
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The whole path of a live message: guarded parse, strict readers, records.
void BM_SocketModelFromText(benchmark::State& state) {
    const std::string& text = message();
    for (auto _ : state) {
        SocketModel model = SocketModel::fromText(text);
        // The optional is tested before its size is read. The count check keeps a read that lost
        // positions from passing as a fast one.
        if (!model.positions || model.positions->size() != kPositions)
            state.SkipWithError("wrong count");
        benchmark::DoNotOptimize(model);
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

// The readers alone, from an already parsed document.
void BM_SocketModelFromParsedJson(benchmark::State& state) {
    // Parsed once, outside the timed loop. The document is const, so each iteration reads the same
    // unchanged input; no byte rate is set because no text is read in the loop.
    const nlohmann::ordered_json json = json_read::parseText(message());
    for (auto _ : state) {
        SocketModel model = SocketModel::fromJson(json);
        benchmark::DoNotOptimize(model);
    }
    state.SetItemsProcessed(state.iterations() * kPositions);
}

}  // namespace

BENCHMARK(BM_NlohmannOrderedParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NlohmannUnorderedParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SocketModelFromText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SocketModelFromParsedJson)->Unit(benchmark::kMillisecond);

// Supplies main. No QCoreApplication is created in this program, so code timed here must not need
// one.
BENCHMARK_MAIN();
