/*
 * Steps a 64-bit state by a fixed amount and scrambles it into each output. Every draw comes from
 * next(), so the order of calls decides the values.
 */
#include "random.h"

Random::Random(std::uint64_t seed) : m_state(mix(seed)) {}

Random::Random(std::initializer_list<std::uint64_t> keys) : m_state(hash(keys)) {}

std::uint64_t Random::mix(std::uint64_t value) {
    value += 0x9e3779b97f4a7c15ULL;
    value = (value ^ (value >> 30)) * 0xbf58476d1ce4e5b9ULL;
    value = (value ^ (value >> 27)) * 0x94d049bb133111ebULL;
    return value ^ (value >> 31);
}

std::uint64_t Random::hash(std::initializer_list<std::uint64_t> keys) {
    std::uint64_t state = 0x2545f4914f6cdd1dULL;
    // Chaining through the state makes order count: {1, 2} and {2, 1} give different keys.
    for (std::uint64_t key : keys) {
        state = mix(state ^ mix(key));
    }
    return state;
}

std::uint64_t Random::next() {
    m_state += 0x9e3779b97f4a7c15ULL;
    std::uint64_t z = m_state;
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

double Random::uniform() {
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53, never 1.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double Random::uniform(double low, double high) {
    return low + (high - low) * uniform();
}

std::int64_t Random::range(std::int64_t low, std::int64_t high) {
    // An empty or reversed range gives low without advancing the state, and keeps the modulo below
    // from dividing by zero.
    if (high <= low) {
        return low;
    }
    const auto span = static_cast<std::uint64_t>(high - low);
    return low + static_cast<std::int64_t>(next() % span);
}

bool Random::chance(double probability) {
    return uniform() < probability;
}
