#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

// Deterministic pseudo-random numbers (SplitMix64). A generator is keyed by a list of
// integers (seed, device, day, ...) so that any part of the simulation can be rebuilt
// on its own, in any order, and always comes out the same.
class Random {
public:
    explicit Random(std::uint64_t seed);
    Random(std::initializer_list<std::uint64_t> keys);

    static std::uint64_t mix(std::uint64_t value);
    static std::uint64_t hash(std::initializer_list<std::uint64_t> keys);

    std::uint64_t next();
    // Uniform in [0, 1).
    double uniform();
    double uniform(double low, double high);
    // Uniform integer in [low, high).
    std::int64_t range(std::int64_t low, std::int64_t high);
    bool chance(double probability);

    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[static_cast<std::size_t>(range(0, static_cast<std::int64_t>(items.size())))];
    }

private:
    std::uint64_t m_state;
};
