#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QString>

#include "records/utils/position_util.h"

// Readable values (label, value, icon) as a list model for tiles. Replacing the rows updates
// the rows that stay in place and inserts or removes only the difference at the end, so the
// views keep their delegates when a new position of the same device arrives.
class PositionInfoListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("a model of its owner")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    enum Role { LabelRole = Qt::UserRole + 1, ValueRole, IconRole, IconColorRole };

    // One row; an empty icon colour leaves the colour to the view.
    struct Row {
        PositionInfo info;
        QString iconColor;

        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(rows_.size()); }

    void setRows(const QList<PositionInfo>& infos);
    void setRows(QList<Row> rows);
    void clear() { setRows(QList<Row>()); }
    const QList<Row>& rows() const { return rows_; }

signals:
    void countChanged();

private:
    QList<Row> rows_;
};
