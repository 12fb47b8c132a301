#include "modules/home/controllers/home_ui_controller.h"

#include <QMetaEnum>

HomeUiController::HomeUiController(std::shared_ptr<AccountRights> rights)
    : rights_(std::move(rights)) {
    if (rights_)
        connect(rights_.get(), &AccountRights::changed, this, &HomeUiController::rightsChanged);
}

namespace {

void setFlag(HomeUiController* self, bool& flag, bool on, void (HomeUiController::*changed)()) {
    if (flag == on) return;
    // Read before the write, so that currentMenuChanged is sent only if this flag altered the
    // answer.
    const QString before = self->currentMenu();
    flag = on;
    emit(self->*changed)();
    if (self->currentMenu() != before) emit self->currentMenuChanged();
}

}  // namespace

void HomeUiController::setSettingsMenu(bool on) {
    setFlag(this, settingsMenu_, on, &HomeUiController::settingsMenuChanged);
}

void HomeUiController::setDeviceOptionsMenu(bool on) {
    setFlag(this, deviceOptionsMenu_, on, &HomeUiController::deviceOptionsMenuChanged);
}

void HomeUiController::setShowGeofences(bool on) {
    setFlag(this, showGeofences_, on, &HomeUiController::showGeofencesChanged);
}

void HomeUiController::setChangeMapMenu(bool on) {
    setFlag(this, changeMapMenu_, on, &HomeUiController::changeMapMenuChanged);
}

void HomeUiController::setDeviceSelected(bool on) {
    setFlag(this, deviceSelected_, on, &HomeUiController::deviceSelectedChanged);
}

// The geofence and device-selected flags are left as they are.
void HomeUiController::closeMenus() {
    setDeviceOptionsMenu(false);
    setChangeMapMenu(false);
    setSettingsMenu(false);
}

// One press undoes one step, menus first. The selection is not cleared here, only asked for by
// signal.
void HomeUiController::escape() {
    if (changeMapMenu_)
        setChangeMapMenu(false);
    else if (settingsMenu_)
        setSettingsMenu(false);
    else if (deviceOptionsMenu_)
        setDeviceOptionsMenu(false);
    else if (deviceSelected_)
        emit deselectRequested();
}

QList<KeyboardShortcut> HomeUiController::keyboardShortcuts() {
    return {
        {QStringLiteral("Ctrl+F"), QStringLiteral("Buscar una unidad (selecciona lo ya escrito)")},
        {QStringLiteral("Ctrl+B"), QStringLiteral("Mostrar u ocultar el panel de flota")},
        {QStringLiteral("↑ ↓"), QStringLiteral("Recorrer la lista de unidades o los resultados")},
        {QStringLiteral("Re Pág  Av Pág"), QStringLiteral("Recorrer la lista diez filas a la vez")},
        {QStringLiteral("Inicio  Fin"), QStringLiteral("Ir a la primera o a la última fila")},
        {QStringLiteral("Intro"), QStringLiteral("Seleccionar la unidad marcada")},
        {QStringLiteral("Espacio"), QStringLiteral("Abrir o cerrar el grupo marcado")},
        {QStringLiteral("F"),
         QStringLiteral("Seguir a la unidad seleccionada, o dejar de seguirla")},
        {QStringLiteral("Tab  Mayús+Tab"),
         QStringLiteral("Pasar al control siguiente o al anterior")},
        {QStringLiteral("Esc"), QStringLiteral("Cerrar el menú, panel o lista abiertos")},
        {QStringLiteral("F11"), QStringLiteral("Pantalla completa")},
        {QStringLiteral("Ctrl+Q"), QStringLiteral("Salir")},
        {QStringLiteral("← → ↑ ↓  + −"),
         QStringLiteral("Mover y acercar el mapa (con el mapa marcado)")},
    };
}

// Settings wins over everything. An options flag left on without a selected device is ignored and
// gives buttonSettings.
HomeUiController::HomeMenuState HomeUiController::getMenuState(bool deviceSelected) const {
    if (settingsMenu_) return HomeMenuState::settings;
    if (deviceSelected && deviceOptionsMenu_) return HomeMenuState::deviceOptions;
    if (deviceSelected) return HomeMenuState::buttonMore;
    return HomeMenuState::buttonSettings;
}

QString HomeUiController::menuStateText(HomeMenuState state) {
    const auto meta = QMetaEnum::fromType<HomeMenuState>();
    return QStringLiteral("HomeMenuState.") + QString::fromLatin1(meta.valueToKey(int(state)));
}

// The bare key, such as "buttonMore", where menuStateText() gives "HomeMenuState.buttonMore".
QString HomeUiController::menuState(bool deviceSelected) const {
    return QString::fromLatin1(
        QMetaEnum::fromType<HomeMenuState>().valueToKey(int(getMenuState(deviceSelected))));
}
