#pragma once

#include <QUrlQuery>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Faults on demand for tests: given paths answer a given status, and replies can be
// delayed, for every path or for one.
class FaultInjector {
public:
    struct Rule {
        // Empty for any method.
        std::string method;
        std::string path;
        // Which requests to the path: empty for all, "none" for those without a query, or a
        // query key for those that carry it ("id": GET /api/positions?id=...).
        std::string query;
        int status = 500;
        std::string body = "Injected fault";
        // How many requests the rule still answers; negative for no limit.
        int remaining = -1;
    };

    void add(Rule rule);
    // The rule that answers this request instead of the endpoint, if any.
    std::optional<Rule> take(const std::string& method, const std::string& path,
                             const QUrlQuery& query = {});
    // Delay for every reply (empty path) or for one path; 0 removes it.
    void setDelay(int ms, const std::string& path = {});
    int delayFor(const std::string& path) const;
    void clear();

private:
    std::vector<Rule> m_rules;
    int m_delayMs = 0;
    std::map<std::string, int> m_pathDelays;
};
