#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

#include <QSet>

#include "core/routing/navigator.h"
#include "data/models/notification_model.h"
#include "modules/notifications/controllers/notification_channels.h"
#include "modules/notifications/controllers/notification_choice.h"
#include "modules/notifications/controllers/notifications_controllers.h"

// The state of the rule form ("/notification"), owned by its page and made afresh each time
// the form opens: type, alarm kind, description, the channels (NotificationChannels), the
// all-devices switch and, with it off, the devices the rule applies to. A rule that applies to
// nothing (the switch off, no device ticked) is not saved. The devices of an edited rule are
// read from the server when the form needs them (the switch off), and the links change only
// by what the user ticked or unticked.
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
    Q_PROPERTY(QList<NotificationChoice> channels READ channels NOTIFY channelsChanged)
    // The devices' boxes, those whose name holds `deviceFilter` (case aside).
    Q_PROPERTY(QList<NotificationChoice> devices READ devices NOTIFY devicesChanged)
    Q_PROPERTY(QString deviceFilter READ deviceFilter WRITE setDeviceFilter NOTIFY devicesChanged)
    // The devices of an edited rule are being read.
    Q_PROPERTY(bool devicesLoading READ devicesLoading NOTIFY devicesChanged)
    // "3 dispositivos elegidos", or what is missing ("Elige al menos un dispositivo").
    Q_PROPERTY(QString devicesLine READ devicesLine NOTIFY devicesChanged)
    Q_PROPERTY(bool appliesToNothing READ appliesToNothing NOTIFY devicesChanged)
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

    QList<NotificationChoice> channels() const;
    Q_INVOKABLE void setChannel(const QString& type, bool on);
    // The "notificators" the rule is saved with.
    QString notificators() const;
    QList<NotificationChoice> devices() const;
    QString deviceFilter() const { return deviceFilter_; }
    void setDeviceFilter(const QString& text);
    Q_INVOKABLE void setDevice(const QString& key, bool on);
    void setDevice(qint64 id, bool on);
    bool devicesLoading() const { return devicesLoading_; }
    QString devicesLine() const;
    bool appliesToNothing() const { return !always_ && chosen_.isEmpty(); }
    const QSet<qint64>& chosenDevices() const { return chosen_; }

signals:
    void controllerChanged();
    void navigatorChanged();
    void changed();
    void typesChanged();
    void savingChanged();
    void channelsChanged();
    void devicesChanged();

private:
    // The start rule: only while no type is chosen.
    void start();
    void setSaving(bool on);
    // The boxes from the server's channels (once they came) and the rule's, with the user's
    // ticks kept.
    void buildChannels();
    // An edited rule's devices, read once, when the switch is off.
    void loadLinkedDevices();
    // What the save checks before it sends: a toast and false when the rule applies to nothing
    // or its devices are not known yet.
    bool readyToSave();

    QPointer<NotificationsControllers> controller_;
    QPointer<Navigator> navigator_;
    std::optional<NotificationModel> rule_;  // the rule being edited
    QString selectedType_;
    QString selectedAlarm_;
    bool always_ = false;
    QString description_;
    bool saving_ = false;
    std::optional<NotificationChannels> channels_;
    QHash<QString, bool> channelTicks_;  // what the user ticked and unticked
    // The devices linked on the server (known at once for a new rule: none), and the ticked.
    std::optional<QSet<qint64>> linked_;
    QSet<qint64> chosen_;
    bool devicesLoading_ = false;
    QString deviceFilter_;
};
