#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "core/container/controller.h"
#include "core/services/account_rights.h"
#include "modules/devices/controllers/device_category.h"

class DevicesController;
class DevicesRepository;
class ServiceContainer;
class ToastService;

// The device edit form: name, identifier (shown, never edited) and model of the device
// selected when the form opened, and its category among the twenty offered. Saving sends the
// device's whole record with these values and puts the server's answer into the device store.
class DeviceFormController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(bool hasDevice READ hasDevice CONSTANT)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    // The identifier is shown ("IMEI") and sent back as it was; the form never edits it.
    Q_PROPERTY(QString uniqueId READ uniqueId NOTIFY uniqueIdChanged)
    Q_PROPERTY(QString model READ model WRITE setModel NOTIFY modelChanged)
    // The twenty choices in the order shown.
    Q_PROPERTY(QList<DeviceCategory> categories READ categories CONSTANT)
    Q_PROPERTY(QString selectedCategory READ selectedCategoryText NOTIFY selectedCategoryChanged)
    // The choice shown for selectedCategory; -1 when none or not among the twenty.
    Q_PROPERTY(int selectedCategoryIndex READ selectedCategoryIndex NOTIFY selectedCategoryChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    // Saving the device; the reason when the account may not.
    Q_PROPERTY(bool canSave READ canSave NOTIFY rightsChanged)
    Q_PROPERTY(QString saveReason READ saveReason NOTIFY rightsChanged)
public:
    static const QList<DeviceCategory>& categoryChoices();

    explicit DeviceFormController(ServiceContainer& container);
    ~DeviceFormController() override;

    bool hasDevice() const { return hasDevice_; }
    QString name() const { return name_; }
    QString uniqueId() const { return uniqueId_; }
    QString model() const { return model_; }
    void setName(const QString& text);
    void setModel(const QString& text);
    QList<DeviceCategory> categories() const { return categoryChoices(); }
    const std::optional<QString>& selectedCategory() const { return selectedCategory_; }
    QString selectedCategoryText() const { return selectedCategory_.value_or(QString()); }
    int selectedCategoryIndex() const;
    bool saving() const { return saving_; }

    Q_INVOKABLE void setCategory(const QString& value);
    // Validates and saves. A save already on its way takes no second one.
    Q_INVOKABLE void submit();

    QString saveReason() const { return rights_ ? rights_->deviceEditReason() : QString(); }
    bool canSave() const { return saveReason().isEmpty(); }

signals:
    void rightsChanged();
    void nameChanged();
    void uniqueIdChanged();
    void modelChanged();
    void selectedCategoryChanged();
    void savingChanged();

protected:
    void onInit() override;

private:
    std::shared_ptr<AccountRights> rights_;
    QCoro::Task<void> save();
    void setSaving(bool saving);

    ServiceContainer& container_;
    std::shared_ptr<DevicesController> devices_;
    std::shared_ptr<DevicesRepository> repository_;
    std::shared_ptr<ToastService> toasts_;
    bool hasDevice_ = false;
    qint64 deviceId_ = 0;  // the device the form was opened for
    QString name_;
    QString uniqueId_;
    QString model_;
    std::optional<QString> selectedCategory_;
    bool saving_ = false;
};
