/*
 * Scans a device's samples and turns runs of equal motion into trips or stops, or the whole span
 * into a summary. trips() and stops() hold the open run in an optional: the first sample of the
 * wanted kind opens it, the first of the other kind closes it, and the last sample closes a run
 * still open. Distance and engine time are differences between two samples' running counters, so
 * the results depend on time order.
 */
#include "report_calculator.h"

#include <algorithm>

#include "geo.h"

namespace {
double averageKmh(double metres, std::int64_t ms) {
    if (ms <= 0) {
        return 0.0;
    }
    // For example, 15000 m in 600000 ms is 15 km in 1/6 h, which gives 90 km/h.
    return (metres / 1000.0) / (static_cast<double>(ms) / 3600000.0);
}
}  // namespace

std::vector<ReportCalculator::Trip> ReportCalculator::trips(
    const std::vector<DeviceSample>& samples) {
    std::vector<Trip> result;
    std::optional<Trip> current;
    auto finish = [&](const DeviceSample& end) {
        current->end = end;
        // An odometer that went backwards counts as no distance instead of a negative one.
        current->distance = std::max(0.0, end.odometer - current->start.odometer);
        current->durationMs = end.ms - current->start.ms;
        current->averageKmh = averageKmh(current->distance, current->durationMs);
        // Drops runs without length, such as a single moving sample at the very end, where start
        // and end are the same sample.
        if (current->durationMs > 0) {
            result.push_back(*current);
        }
        current.reset();
    };
    for (const auto& sample : samples) {
        if (sample.motion) {
            if (!current) {
                current = Trip{};
                current->start = sample;
            }
            current->maxKmh = std::max(current->maxKmh, sample.speedKnots * Geo::kKmhPerKnot);
        } else if (current) {
            // The closing sample supplies the end time and odometer, but its speed does not enter
            // maxKmh. stops() opens its next stop at this same sample, so trips and stops meet
            // without a gap.
            finish(sample);
        }
    }
    // An open run implies at least one sample, so back() is valid here.
    if (current) {
        finish(samples.back());
    }
    return result;
}

std::vector<ReportCalculator::Stop> ReportCalculator::stops(
    const std::vector<DeviceSample>& samples) {
    std::vector<Stop> result;
    std::optional<Stop> current;
    auto finish = [&](const DeviceSample& end) {
        current->end = end;
        current->durationMs = end.ms - current->start.ms;
        current->engineMs = end.engineMs - current->start.engineMs;
        if (current->durationMs > 0) {
            result.push_back(*current);
        }
        current.reset();
    };
    for (const auto& sample : samples) {
        if (!sample.motion) {
            if (!current) {
                current = Stop{};
                current->start = sample;
            }
        } else if (current) {
            finish(sample);
        }
    }
    if (current) {
        finish(samples.back());
    }
    return result;
}

std::optional<ReportCalculator::Summary> ReportCalculator::summary(
    const std::vector<DeviceSample>& samples) {
    if (samples.empty()) {
        return std::nullopt;
    }
    Summary summary;
    summary.first = samples.front();
    summary.last = samples.back();
    summary.distance = std::max(0.0, summary.last.odometer - summary.first.odometer);
    summary.engineMs = summary.last.engineMs - summary.first.engineMs;
    double speedSum = 0;
    int moving = 0;
    for (const auto& sample : samples) {
        const double kmh = sample.speedKnots * Geo::kKmhPerKnot;
        summary.maxKmh = std::max(summary.maxKmh, kmh);
        if (sample.motion) {
            speedSum += kmh;
            ++moving;
        }
    }
    // The mean speed of the moving samples, not distance over time as in trips(): 40, 60 and a
    // parked 0 give 50.
    summary.averageKmh = moving > 0 ? speedSum / moving : 0.0;
    return summary;
}
