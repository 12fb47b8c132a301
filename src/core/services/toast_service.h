#pragma once

#include <QtQml/qqmlregistration.h>
#include <QColor>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>

#include "base/scheduler.h"

// The toast queue: one transient message at a time at the top of the window, about three
// seconds each, a bold title above the text; later messages wait their turn.
class ToastService : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("an application service, given to the views")
    Q_PROPERTY(bool visible READ visible NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(bool hasBackground READ hasBackground NOTIFY changed)
public:
    static constexpr std::chrono::milliseconds kDisplayTime{3000};

    struct Toast {
        QString title;
        QString message;
        QColor background;  // invalid: the theme's own
    };

    explicit ToastService(Scheduler& scheduler, QObject* parent = nullptr);

    Q_INVOKABLE void show(const QString& title, const QString& message,
                          const QColor& background = QColor());
    void showError(const QString& message) { show(QStringLiteral("Error"), message); }
    void showSuccess(const QString& message) { show(QStringLiteral("Éxito"), message); }

    bool visible() const { return current_.has_value(); }
    QString title() const { return current_ ? current_->title : QString(); }
    QString message() const { return current_ ? current_->message : QString(); }
    QColor background() const { return current_ ? current_->background : QColor(); }
    bool hasBackground() const { return current_ && current_->background.isValid(); }
    std::size_t queued() const { return queue_.size(); }

    // Closes the toast on screen at once (a click on it); the next one follows.
    Q_INVOKABLE void dismiss();

signals:
    void changed();
    // A toast came on screen.
    void shown(const QString& title, const QString& message);

private:
    void showNext();

    Scheduler& scheduler_;
    std::optional<Toast> current_;
    std::deque<Toast> queue_;
    std::unique_ptr<SchedulerTimer> timer_;
};
