#pragma once

#include <QtQml/qqmlregistration.h>

#include "modules/reports/controllers/record_list_model.h"
#include "records/models/stop_model.h"

// The stops of the report as the stop cards show them ("Parada 1", ...).
class StopListModel : public RecordListModel<StopModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by ReportsController")
public:
    using RecordListModel::RecordListModel;
    QList<QByteArray> roleKeys() const override;
    QStringList labels() const override;
    QStringList texts(int row) const override;
};
