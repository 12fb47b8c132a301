#pragma once

#include <cstddef>
#include <deque>
#include <string>

// The latest /api requests and the status they were answered with, for tests that check what
// a client sent (bodies included). Holds at most kCapacity entries, oldest dropped first.
class RequestLog {
public:
    static constexpr std::size_t kCapacity = 2000;

    struct Entry {
        std::string method;
        std::string path;
        std::string query;
        std::string body;
        int status = 0;
    };

    void add(Entry entry);
    const std::deque<Entry>& entries() const { return m_entries; }
    void clear() { m_entries.clear(); }

private:
    std::deque<Entry> m_entries;
};
