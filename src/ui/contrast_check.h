#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

// Where a screen wants its colours checked against the WCAG AA contrast limits: an item sets
// `ContrastCheck.kind: ContrastCheck.Text` (4.5:1 against what lies around it) or
// `ContrastCheck.Symbol` (3:1). The contrast test reads the declarations from the running
// program (TourProbe) and measures the drawn pixels inside the item against those just outside
// it, so a screen names what must stay legible, not where it is. Inert otherwise.
class ContrastCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("attached: ContrastCheck.kind")
    QML_ATTACHED(ContrastCheck)
    Q_PROPERTY(Kind kind READ kind WRITE setKind NOTIFY kindChanged)
public:
    enum Kind { None, Text, Symbol };
    Q_ENUM(Kind)

    using QObject::QObject;

    static ContrastCheck* qmlAttachedProperties(QObject* object) {
        return new ContrastCheck(object);
    }

    Kind kind() const { return kind_; }
    void setKind(Kind kind) {
        if (kind_ == kind) return;
        kind_ = kind;
        emit kindChanged();
    }

    // The smallest contrast ratio a kind must reach.
    static double requiredRatio(Kind kind) { return kind == Symbol ? 3.0 : 4.5; }

signals:
    void kindChanged();

private:
    Kind kind_ = None;
};
