#pragma once

#include <QString>

// The address of the tracking server as the user types it: http or https, a host (a name, an
// IPv4 address or an IPv6 address in brackets), an optional port and an optional path; no
// user name, query or fragment. The accepted form drops blanks around it and a trailing "/".
class ServerAddress {
public:
    struct Result {
        QString url;    // the address to keep; empty when refused
        QString error;  // why it was refused, in Spanish; empty when accepted
        bool ok() const { return error.isEmpty(); }
    };

    static Result check(const QString& text);
};
