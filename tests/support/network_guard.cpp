#include "network_guard.h"

#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace {

std::mutex& guardMutex() {
    static std::mutex m;
    return m;
}
std::vector<std::string>& refused() {
    static std::vector<std::string> names;
    return names;
}
std::atomic<int> expecting{0};

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The name in lower case without a final dot.
std::string normalised(const char* node) {
    std::string name(node);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    if (!name.empty() && name.back() == '.') name.pop_back();
    return name;
}

bool isLoopback(const std::string& name) {
    if (name == "localhost" || endsWith(name, ".localhost")) return true;
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (inet_pton(AF_INET6, name.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
    return false;
}

void refuse(const std::string& name) {
    std::lock_guard lock(guardMutex());
    refused().push_back(name);
    if (expecting.load() == 0)
        std::fprintf(stderr,
                     "velmo-network-guard: refused lookup of %s (tests reach only the loopback)\n",
                     name.c_str());
}

}  // namespace

// Stands in for the C library's function: the executable's definition comes before every
// shared library's (it is exported with --export-dynamic-symbol, see VelmoTesting.cmake), so
// Qt's lookups land here; allowed names go on to the next definition (the sanitizer's
// interceptor in the asan build, else the C library's).
extern "C" int getaddrinfo(const char* __restrict node, const char* __restrict service,
                           const struct addrinfo* __restrict hints,
                           struct addrinfo** __restrict result) {
    using Next = int (*)(const char*, const char*, const struct addrinfo*, struct addrinfo**);
    static const Next next = reinterpret_cast<Next>(dlsym(RTLD_NEXT, "getaddrinfo"));
    if (node) {
        const std::string name = normalised(node);
        if (endsWith(name, ".invalid") || name == "invalid") return EAI_NONAME;
        if (!isLoopback(name)) {
            refuse(name);
            return EAI_NONAME;
        }
    }
    // A loopback name goes on as normalised: "localhost." would otherwise go to DNS.
    return next(node ? normalised(node).c_str() : nullptr, service, hints, result);
}

namespace NetworkGuard {

QStringList refusedNames() {
    std::lock_guard lock(guardMutex());
    QStringList out;
    for (const auto& name : refused()) out << QString::fromStdString(name);
    return out;
}

ExpectedRefusals::ExpectedRefusals() {
    ++expecting;
}

ExpectedRefusals::~ExpectedRefusals() {
    --expecting;
}

}  // namespace NetworkGuard
