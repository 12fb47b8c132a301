#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include "core/routing/navigator.h"
#include "data/models/notification_model.h"
#include "modules/notifications/controllers/notifications_controllers.h"

// The state of the rule form ("/notification"), owned by its page and made afresh each time
// the form opens: type, alarm kind, description and the all-devices switch.
//
// The form starts from the controller's selected rule (editing) or from the first type the
// server offers (creating); the start runs only while no type is chosen, so types that arrive
// later fill an untouched form and never overwrite what the user chose. A stored value that is
// not among a drop-down's entries shows no selection (index -1) and is sent back unchanged.
class NotificationForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(NotificationsControllers* controller READ controller WRITE setController NOTIFY
                   controllerChanged)
    Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY navigatorChanged)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY controllerChanged)
    Q_PROPERTY(QString title READ title NOTIFY controllerChanged)
    Q_PROPERTY(QString selectedType READ selectedType NOTIFY changed)
    Q_PROPERTY(QString selectedAlarm READ selectedAlarm NOTIFY changed)
    Q_PROPERTY(bool always READ always WRITE setAlways NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QStringList typeLabels READ typeLabels NOTIFY typesChanged)
    Q_PROPERTY(int typeIndex READ typeIndex NOTIFY changed)
    Q_PROPERTY(bool showAlarm READ showAlarm NOTIFY changed)
    Q_PROPERTY(QStringList alarmLabels READ alarmLabels CONSTANT)
    Q_PROPERTY(int alarmIndex READ alarmIndex NOTIFY changed)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
public:
    explicit NotificationForm(QObject* parent = nullptr);
    ~NotificationForm() override;

    NotificationsControllers* controller() const { return controller_; }
    // Set once, when the page is built: takes the rule to edit and starts the form.
    void setController(NotificationsControllers* controller);
    Navigator* navigator() const { return navigator_; }
    void setNavigator(Navigator* navigator);

    bool isEditing() const { return rule_.has_value(); }
    QString title() const;
    QString selectedType() const { return selectedType_; }
    QString selectedAlarm() const { return selectedAlarm_; }
    bool always() const { return always_; }
    void setAlways(bool on);
    QString description() const { return description_; }
    void setDescription(const QString& text);

    QStringList typeKeys() const;
    QStringList typeLabels() const;
    int typeIndex() const { return int(typeKeys().indexOf(selectedType_)); }
    bool showAlarm() const { return selectedType_ == QLatin1String("alarm"); }
    QStringList alarmLabels() const;
    int alarmIndex() const;

    // The user picked an entry of a drop-down.
    Q_INVOKABLE void pickType(int index);
    Q_INVOKABLE void pickAlarm(int index);
    void pickType(const QString& type);
    void pickAlarm(const QString& alarm);

    // Sends the form; on success closes it ("back") and shows the success toast, on failure
    // adds "No se pudo guardar la notificación" after the controller's own toast. A save asked
    // for while one waits is ignored (false), so a double click sends one request.
    Q_INVOKABLE void save();
    QCoro::Task<bool> submit();
    bool saving() const { return saving_; }

signals:
    void controllerChanged();
    void navigatorChanged();
    void changed();
    void typesChanged();
    void savingChanged();

private:
    // The start rule: only while no type is chosen.
    void start();
    void setSaving(bool on);

    QPointer<NotificationsControllers> controller_;
    QPointer<Navigator> navigator_;
    std::optional<NotificationModel> rule_;  // the rule being edited
    QString selectedType_;
    QString selectedAlarm_;
    bool always_ = false;
    QString description_;
    bool saving_ = false;
};
