#include "records/errors/json_read_error.h"

namespace {
QString joined(const QString& path, const QString& rule) {
    return path.isEmpty() ? rule : path + QStringLiteral(": ") + rule;
}
}  // namespace

JsonReadError::JsonReadError(QString path, QString rule)
    : AppException(joined(path, rule)), path_(std::move(path)), rule_(std::move(rule)) {}

JsonReadError JsonReadError::within(const QString& parent) const {
    if (path_.isEmpty()) return JsonReadError(parent, rule_);
    if (path_.startsWith(QLatin1Char('['))) return JsonReadError(parent + path_, rule_);
    return JsonReadError(parent + QLatin1Char('.') + path_, rule_);
}
