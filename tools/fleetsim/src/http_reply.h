/*
 * Describes an HTTP reply as a plain value whose factories fill the fields by position, so
 * reordering the fields breaks them.
 */
#pragma once

#include <QByteArray>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

// A reply to one HTTP request, before it is written to the connection.
struct HttpReply {
    int status = 200;
    QByteArray contentType;
    QByteArray body;
    std::vector<std::pair<QByteArray, QByteArray>> headers;

    // With nlohmann's default settings dump() throws when a string in the value is not valid
    // UTF-8.
    static HttpReply json(const nlohmann::ordered_json& value, int status = 200) {
        return {status, "application/json", QByteArray::fromStdString(value.dump()), {}};
    }
    static HttpReply text(int status, const std::string& message) {
        return {status, "text/plain; charset=utf-8", QByteArray::fromStdString(message), {}};
    }
    static HttpReply noContent() { return {204, {}, {}, {}}; }
};
