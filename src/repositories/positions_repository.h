#pragma once

#include <qcoro/qcorotask.h>
#include <memory>
#include <vector>

#include "records/models/position_model.h"

class ApiService;

// Positions by identifier. The query is written into the path ("/api/positions?id=123", each
// value percent-encoded). Any failure raises "Error al obtener posiciones".
class PositionsRepository {
public:
    explicit PositionsRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    QCoro::Task<std::vector<PositionModel>> getPositions(qint64 positionId);

private:
    std::shared_ptr<ApiService> api_;
};
