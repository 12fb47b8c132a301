#pragma once

#include <QtQml/qqmlregistration.h>

#include "modules/reports/controllers/record_list_model.h"
#include "records/models/event_model.h"

// The events of the report as the event cards show them: title, local time, colour and icon.
class EventListModel : public RecordListModel<EventModel> {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("held by ReportsController")
public:
    using RecordListModel::RecordListModel;
    QList<QByteArray> roleKeys() const override;
    QStringList labels() const override;
    QStringList texts(int row) const override;
};
