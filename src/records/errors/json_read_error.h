#pragma once

#include <QString>

#include "records/errors/app_exception.h"

// A JSON text or value that a record reader refuses. The message names where the fault is
// (the key path, such as "positions[3].latitude") and the rule that was broken, joined by
// ": ". A fault in the text itself (not JSON, too deep, invalid UTF-8) has an empty path.
class JsonReadError : public AppException {
public:
    JsonReadError(QString path, QString rule);

    const QString& path() const noexcept { return path_; }
    const QString& rule() const noexcept { return rule_; }

    // The same error seen from one level up: `parent` is the key (or "[index]") under which
    // the failing value sits.
    JsonReadError within(const QString& parent) const;

private:
    QString path_;
    QString rule_;
};
