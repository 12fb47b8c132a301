#include "data/repositories/positions_repository.h"

#include <QUrl>

#include "core/services/api_service.h"
#include "data/errors/app_exception.h"
#include "data/utils/json_readers.h"

namespace {

// "name=value&..." with each value percent-encoded as a URI component.
QString queryText(const ApiService::Query& query) {
    // Encoding the values keeps a "&" or "=" inside one from splitting the query: "a&b" becomes
    // "a%26b". Names are written as given.
    QStringList parts;
    for (const auto& [name, value] : query)
        parts << name + u'=' + QString::fromLatin1(QUrl::toPercentEncoding(value));
    return parts.join(u'&');
}

}  // namespace

QCoro::Task<std::vector<PositionModel>> PositionsRepository::getPositions(qint64 positionId) {
    const AppException error(QStringLiteral("Error al obtener posiciones"));
    const QString path = QStringLiteral("/api/positions?") +
                         queryText({{QStringLiteral("id"), QString::number(positionId)}});
    const auto api = api_;
    const auto response = co_await api->get(path);
    if (!response.hasStatus(200) || !response.body.is_array()) throw error;
    // A position that cannot be read is left out (named on the console).
    co_return json_read::recordsSkipping(response.body, PositionModel::fromJson, "/api/positions");
}
