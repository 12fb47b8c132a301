#pragma once

#include <QtQml/qqmlregistration.h>
#include <QStringList>

#include "core/routing/navigator.h"

// A real Navigator for view tests, over every route of the application with nothing behind
// them: opening a route records its path instead of building its screen, and going back
// counts. QML: `NavigatorProbe {}` (import Velmo.Testing), then read `opened` and `backs`.
class NavigatorProbe : public Navigator {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QStringList opened READ opened NOTIFY recorded)
    Q_PROPERTY(int backs READ backs NOTIFY recorded)
public:
    explicit NavigatorProbe(QObject* parent = nullptr);
    ~NavigatorProbe() override;

    QStringList opened() const;
    int backs() const;

signals:
    void recorded();

private:
    class Host;
    NavigatorProbe(Host* host, QObject* parent);
    Host* host_;
};
