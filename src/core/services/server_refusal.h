#pragma once

#include <QString>
#include <exception>

#include "data/errors/app_exception.h"

struct ApiResponse;

// A request the server refused (400). Its plain-text body is an internal error trace whose
// first line names the cause ("Write access denied", "Operation restricted", ...): the cause
// goes to the console with the path, and the user reads a Spanish text for the refusals a
// tracking server gives, or a general one. The message is that text, in lower case, to follow
// a screen's own words: "No se pudo enviar el comando: " + message.
class ServerRefusal : public AppException {
public:
    ServerRefusal(const ApiResponse& response, const QString& path);

    // The first line of a refusal's body, as the server wrote it.
    const QString& cause() const { return cause_; }
    // The Spanish text of a cause.
    static QString textFor(const QString& cause);
    // `prefix` followed by ": " and the refusal's text when `error` is a refusal; `prefix`
    // alone for any other failure.
    static QString describe(const QString& prefix, const std::exception& error);

private:
    QString cause_;
};
