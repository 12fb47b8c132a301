#include "modules/auth/controllers/login_form.h"

#include "modules/auth/controllers/verification_code.h"

void LoginForm::setController(AuthController* controller) {
    if (controller_ == controller) return;
    controller_ = controller;
    emit controllerChanged();
}

bool LoginForm::submit() {
    emailError_ = email_.isEmpty() ? QStringLiteral("Ingrese su usuario") : QString();
    passwordError_ = password_.isEmpty() ? QStringLiteral("Ingrese su contraseña") : QString();
    const bool codeStep = controller_ && controller_->codeRequired();
    codeError_ = codeStep ? VerificationCode::error(code_) : QString();
    emit errorsChanged();
    if (!emailError_.isEmpty() || !passwordError_.isEmpty() || !codeError_.isEmpty() ||
        !controller_)
        return false;
    if (codeStep)
        controller_->startLoginWithCode(email_, password_, code_);
    else
        controller_->startLogin(email_, password_);
    return true;
}

void LoginForm::back() {
    code_.clear();
    codeError_.clear();
    emit codeChanged();
    emit errorsChanged();
    if (controller_) controller_->cancelCode();
}
