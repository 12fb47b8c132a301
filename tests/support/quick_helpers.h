#pragma once

#include <qcoro/qcorotask.h>
#include <QQuickItem>
#include <QString>

// Small helpers of the tests that drive real screens.

// The result of a task, waited for in a local event loop.
template <class T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

// The first item under `root` (itself included) with the object name, or nullptr.
inline QQuickItem* findItem(QQuickItem* root, const QString& objectName) {
    if (!root) return nullptr;
    if (root->objectName() == objectName) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findItem(child, objectName)) return found;
    return nullptr;
}

// The same, among the items that are visible (a page under another keeps its items).
inline QQuickItem* findVisibleItem(QQuickItem* root, const QString& objectName) {
    if (!root) return nullptr;
    if (root->objectName() == objectName && root->isVisible()) return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = findVisibleItem(child, objectName)) return found;
    return nullptr;
}
