#pragma once

#include <QtQml/qqmlregistration.h>

#include "modules/reports/controllers/record_list_model.h"
#include "records/models/summary_model.h"

// The summary records as the summary cards show them.
class SummaryListModel : public RecordListModel<SummaryModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by ReportsController")
public:
    using RecordListModel::RecordListModel;
    QList<QByteArray> roleKeys() const override;
    QStringList labels() const override;
    QStringList texts(int row) const override;
};
