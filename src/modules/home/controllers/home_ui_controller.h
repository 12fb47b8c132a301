#pragma once

#include <QtQml/qqmlregistration.h>
#include <QList>
#include <QString>

#include "core/container/controller.h"
#include "core/services/account_rights.h"
#include "modules/home/controllers/keyboard_shortcut.h"

// Which overlay of the home screen is up, whether the home map draws the geofences, and which
// of the selected device's actions the account may take (each with the reason when not).
// Lives as long as the home route; nothing is stored.
class HomeUiController : public Controller {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(bool settingsMenu READ settingsMenu WRITE setSettingsMenu NOTIFY settingsMenuChanged)
    Q_PROPERTY(bool deviceOptionsMenu READ deviceOptionsMenu WRITE setDeviceOptionsMenu NOTIFY
                   deviceOptionsMenuChanged)
    Q_PROPERTY(
        bool showGeofences READ showGeofences WRITE setShowGeofences NOTIFY showGeofencesChanged)
    Q_PROPERTY(
        bool changeMapMenu READ changeMapMenu WRITE setChangeMapMenu NOTIFY changeMapMenuChanged)
    // Whether the store has a selected device: the home page binds it to the store's selection.
    Q_PROPERTY(bool deviceSelected READ deviceSelected WRITE setDeviceSelected NOTIFY
                   deviceSelectedChanged)
    // menuState(deviceSelected), following every flag it reads.
    Q_PROPERTY(QString currentMenu READ currentMenu NOTIFY currentMenuChanged)
    // The keys of the home screen, in the shortcut list's order.
    Q_PROPERTY(QList<KeyboardShortcut> keyboardShortcuts READ keyboardShortcuts CONSTANT)
    // The device actions the account may take ("" reasons when it may): "Editar", "Bloquear"
    // (engine commands) and "Reportes".
    Q_PROPERTY(bool canEditDevice READ canEditDevice NOTIFY rightsChanged)
    Q_PROPERTY(QString editDeviceReason READ editDeviceReason NOTIFY rightsChanged)
    Q_PROPERTY(bool canSendCommands READ canSendCommands NOTIFY rightsChanged)
    Q_PROPERTY(QString commandsReason READ commandsReason NOTIFY rightsChanged)
    Q_PROPERTY(bool canRunReports READ canRunReports NOTIFY rightsChanged)
    Q_PROPERTY(QString reportsReason READ reportsReason NOTIFY rightsChanged)
public:
    enum class HomeMenuState { settings, deviceOptions, buttonMore, buttonSettings };
    Q_ENUM(HomeMenuState)

    // Without rights every action is offered.
    explicit HomeUiController(std::shared_ptr<AccountRights> rights = {});

    QString editDeviceReason() const { return rights_ ? rights_->deviceEditReason() : QString(); }
    QString commandsReason() const { return rights_ ? rights_->commandsReason() : QString(); }
    QString reportsReason() const { return rights_ ? rights_->reportsReason() : QString(); }
    bool canEditDevice() const { return editDeviceReason().isEmpty(); }
    bool canSendCommands() const { return commandsReason().isEmpty(); }
    bool canRunReports() const { return reportsReason().isEmpty(); }

    bool settingsMenu() const { return settingsMenu_; }
    bool deviceOptionsMenu() const { return deviceOptionsMenu_; }
    bool showGeofences() const { return showGeofences_; }
    bool changeMapMenu() const { return changeMapMenu_; }
    bool deviceSelected() const { return deviceSelected_; }
    QString currentMenu() const { return menuState(deviceSelected_); }
    void setSettingsMenu(bool on);
    void setDeviceOptionsMenu(bool on);
    void setShowGeofences(bool on);
    void setChangeMapMenu(bool on);
    void setDeviceSelected(bool on);

    Q_INVOKABLE void changeStatusSettingsMenu(bool value) { setSettingsMenu(value); }
    Q_INVOKABLE void changeStatusChangeMapMenu(bool value) { setChangeMapMenu(value); }
    Q_INVOKABLE void changeStatusDeviceOptionsMenu() { setDeviceOptionsMenu(true); }
    Q_INVOKABLE void toggleShowGeofences() { setShowGeofences(!showGeofences_); }
    // A tap on the map closes every menu.
    void closeMenus();
    // Esc: closes the one open overlay, the provider panel first, then the settings menu,
    // then the device options; with none open it asks for the selection to be dropped
    // (the position panel closes with it).
    Q_INVOKABLE void escape();

    static QList<KeyboardShortcut> keyboardShortcuts();

    // First match wins: the settings menu while open; the device options while a device is
    // selected and they are open; the "Más" button while a device is selected; else the
    // settings button.
    Q_INVOKABLE HomeMenuState getMenuState(bool deviceSelected) const;

    // The state's name ("settings", "deviceOptions", ...), for the view's choice of menu.
    Q_INVOKABLE QString menuState(bool deviceSelected) const;

    // "HomeMenuState." followed by the value's name.
    static QString menuStateText(HomeMenuState state);

signals:
    void settingsMenuChanged();
    void deviceOptionsMenuChanged();
    void showGeofencesChanged();
    void changeMapMenuChanged();
    void deviceSelectedChanged();
    void currentMenuChanged();
    void deselectRequested();
    void rightsChanged();

private:
    std::shared_ptr<AccountRights> rights_;
    bool settingsMenu_ = false;
    bool deviceOptionsMenu_ = false;
    bool showGeofences_ = false;
    bool changeMapMenu_ = false;
    bool deviceSelected_ = false;
};
