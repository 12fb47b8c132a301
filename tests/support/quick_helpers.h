#pragma once

#include <qcoro/qcorotask.h>
#include <QPoint>
#include <QQuickItem>
#include <QString>
#include <QTest>
#include <source_location>

#include "await.h"

// Small helpers of the tests that drive real screens. An item that appears after an event
// (a page's content, a list's delegates, the handles a layer places when it is polished) is
// waited for before it is touched: `QTRY_VERIFY((item = findVisibleItem(root, "name")));`.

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

// Every visible item under `root` (itself left out) with the object name, in the items' order.
inline QList<QQuickItem*> findVisibleItems(QQuickItem* root, const QString& objectName) {
    QList<QQuickItem*> out;
    if (!root) return out;
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == objectName && child->isVisible()) out << child;
        out << findVisibleItems(child, objectName);
    }
    return out;
}

// The centre of `item` in the window's coordinates, where a click on it lands. Given no item
// (one that was not waited for), it fails the running test with the caller's line and gives a
// point outside the window, where an event reaches nothing.
inline QPoint centreOf(QQuickItem* item,
                       std::source_location at = std::source_location::current()) {
    if (!item) {
        QTest::qFail("centreOf: no item; wait for it (QTRY_VERIFY) before touching it",
                     at.file_name(), int(at.line()));
        return QPoint(-1, -1);
    }
    return item->mapToScene(item->boundingRect().center()).toPoint();
}
