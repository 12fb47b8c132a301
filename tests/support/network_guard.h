#pragma once

#include <QStringList>

// Keeps every test process off the network. Every test executable links network_guard.cpp
// (tests/VelmoTesting.cmake), which stands in for the C library's getaddrinfo, the call that
// every host name lookup of the process ends in (QHostInfo, hence QNetworkAccessManager,
// QTcpSocket and QWebSocket):
// - loopback names ("localhost", "*.localhost", 127.x.x.x, ::1) resolve as usual;
// - names under ".invalid", which never exist, are answered "no such host" at once;
// - any other name (or a public address) is answered "no such host" without a lookup, kept in
//   refusedNames() and reported on standard error as
//   "velmo-network-guard: refused lookup of <name>", a line that fails the test under CTest
//   (FAIL_REGULAR_EXPRESSION in tests/VelmoTesting.cmake).
namespace NetworkGuard {

// The names refused so far in this process, oldest first.
QStringList refusedNames();

// While one exists, refused names are kept but not reported: for the guard's own test.
class ExpectedRefusals {
public:
    ExpectedRefusals();
    ~ExpectedRefusals();
    ExpectedRefusals(const ExpectedRefusals&) = delete;
    ExpectedRefusals& operator=(const ExpectedRefusals&) = delete;
};

}  // namespace NetworkGuard
