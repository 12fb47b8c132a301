#pragma once

#include <cstddef>
#include <deque>
#include <string>

#include <nlohmann/json.hpp>

// The REST requests the server received, newest last, for tests that check what a client
// sent (or did not send). Keeps the most recent kCapacity.
class RequestLog {
public:
    static constexpr std::size_t kCapacity = 2000;

    struct Entry {
        std::string method;
        std::string path;
        std::string body;
    };

    void add(Entry entry);
    // Forgets the entries; the count of all received stays.
    void clear();
    // Every REST request received since the start (benchmarks count a client's requests).
    std::size_t received() const { return m_received; }
    // [{"method", "path", "body"}], oldest first.
    nlohmann::ordered_json toJson() const;

private:
    std::deque<Entry> m_entries;
    std::size_t m_received = 0;
};
