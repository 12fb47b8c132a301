#include "fault_injector.h"

void FaultInjector::add(Rule rule) {
    m_rules.push_back(std::move(rule));
}

namespace {
bool queryMatches(const std::string& rule, const QUrlQuery& query) {
    if (rule.empty()) {
        return true;
    }
    if (rule == "none") {
        return query.isEmpty();
    }
    return query.hasQueryItem(QString::fromStdString(rule));
}
}  // namespace

std::optional<FaultInjector::Rule> FaultInjector::take(const std::string& method,
                                                       const std::string& path,
                                                       const QUrlQuery& query) {
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        if (it->path != path || (!it->method.empty() && it->method != method) ||
            !queryMatches(it->query, query)) {
            continue;
        }
        Rule rule = *it;
        if (it->remaining > 0 && --it->remaining == 0) {
            m_rules.erase(it);
        }
        return rule;
    }
    return std::nullopt;
}

void FaultInjector::setDelay(int ms, const std::string& path) {
    if (path.empty()) {
        m_delayMs = ms;
    } else if (ms <= 0) {
        m_pathDelays.erase(path);
    } else {
        m_pathDelays[path] = ms;
    }
}

int FaultInjector::delayFor(const std::string& path) const {
    const auto found = m_pathDelays.find(path);
    return found != m_pathDelays.end() ? found->second : m_delayMs;
}

void FaultInjector::clear() {
    m_rules.clear();
    m_pathDelays.clear();
    m_delayMs = 0;
}
