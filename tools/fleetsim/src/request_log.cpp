#include "request_log.h"

void RequestLog::add(Entry entry) {
    if (m_entries.size() >= kCapacity) {
        m_entries.pop_front();
    }
    m_entries.push_back(std::move(entry));
}
