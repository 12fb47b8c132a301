#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <vector>

// A list of report records for the views, replaced as a whole. Each row's texts come from
// `texts(row)`, whose order matches `labels()` (the card labels, also the CSV header); the roles
// are named by `roleKeys()` in the same order.
template <class Record>
class RecordListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    const std::vector<Record>& records() const { return records_; }
    void replace(std::vector<Record> records) {
        beginResetModel();
        records_ = std::move(records);
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : int(records_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
            return {};
        const int column = role - Qt::UserRole - 1;
        const QStringList row = texts(index.row());
        if (column < 0 || column >= row.size()) return {};
        return row[column];
    }
    QHash<int, QByteArray> roleNames() const override {
        QHash<int, QByteArray> names;
        const auto keys = roleKeys();
        for (int i = 0; i < keys.size(); ++i) names.insert(Qt::UserRole + 1 + i, keys[i]);
        return names;
    }

    virtual QList<QByteArray> roleKeys() const = 0;
    virtual QStringList labels() const = 0;
    virtual QStringList texts(int row) const = 0;

protected:
    std::vector<Record> records_;
};
