#pragma once

#include <QtQml/qqmlregistration.h>

#include "modules/reports/controllers/record_list_model.h"
#include "records/models/trip_model.h"

// The trips of the report as the trip cards show them.
class TripListModel : public RecordListModel<TripModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by ReportsController")
public:
    using RecordListModel::RecordListModel;
    QList<QByteArray> roleKeys() const override;
    QStringList labels() const override;
    QStringList texts(int row) const override;
};
