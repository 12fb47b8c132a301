#pragma once

#include <qcoro/qcorotask.h>
#include <memory>
#include <vector>

#include "data/models/group_model.h"

class ApiService;

// The user's device groups. Every failure raises "Error al obtener Grupos!!!".
class GroupsRepository {
public:
    explicit GroupsRepository(std::shared_ptr<ApiService> api) : api_(std::move(api)) {}

    // GET /api/groups: every group the user may see, in the server's order.
    QCoro::Task<std::vector<GroupModel>> getGroups();

private:
    std::shared_ptr<ApiService> api_;
};
