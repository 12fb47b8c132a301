#include "data/repositories/groups_repository.h"

#include "core/services/api_service.h"
#include "data/errors/app_exception.h"

QCoro::Task<std::vector<GroupModel>> GroupsRepository::getGroups() {
    const auto response = co_await api_->get(QStringLiteral("/api/groups"));
    const AppException error(QStringLiteral("Error al obtener Grupos!!!"));
    if (!response.hasStatus(200) || !response.body.is_array()) throw error;
    std::vector<GroupModel> groups;
    try {
        for (const auto& item : response.body) groups.push_back(GroupModel::fromJson(item));
    } catch (const AppException&) {
        throw error;
    }
    co_return groups;
}
