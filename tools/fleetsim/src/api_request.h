#pragma once

#include <QByteArray>
#include <QUrlQuery>
#include <string>

// The parts of an HTTP request that the endpoints read.
struct ApiRequest {
    std::string method;
    std::string path;
    QUrlQuery query;
    QByteArray body;
    // All Cookie headers of the request, joined by "; ".
    std::string cookie;
};
