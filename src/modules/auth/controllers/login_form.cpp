/*
 * Validates the two login texts and hands them to the controller, which is held by a QPointer and
 * may be gone by then.
 */
#include "modules/auth/controllers/login_form.h"

void LoginForm::setController(AuthController* controller) {
    if (controller_ == controller) return;
    controller_ = controller;
    emit controllerChanged();
}

bool LoginForm::submit() {
    emailError_ = email_.isEmpty() ? QStringLiteral("Ingrese su usuario") : QString();
    passwordError_ = password_.isEmpty() ? QStringLiteral("Ingrese su contraseña") : QString();
    // Emitted even when both fields pass, so messages left by an earlier attempt disappear.
    emit errorsChanged();
    if (!emailError_.isEmpty() || !passwordError_.isEmpty() || !controller_) return false;
    controller_->startLogin(email_, password_);
    return true;
}
