#include "request_log.h"

void RequestLog::add(Entry entry) {
    ++m_received;
    m_entries.push_back(std::move(entry));
    while (m_entries.size() > kCapacity) {
        m_entries.pop_front();
    }
}

void RequestLog::clear() {
    m_entries.clear();
}

nlohmann::ordered_json RequestLog::toJson() const {
    auto list = nlohmann::ordered_json::array();
    for (const Entry& entry : m_entries) {
        list.push_back({{"method", entry.method}, {"path", entry.path}, {"body", entry.body}});
    }
    return list;
}
