#include "modules/auth/controllers/session_dialog.h"

#include "modules/auth/controllers/verification_code.h"

void SessionDialog::show(const QString& email) {
    open_ = true;
    email_ = email;
    codeRequired_ = false;
    busy_ = false;
    message_.clear();
    emit changed();
}

void SessionDialog::hide() {
    if (!open_) return;
    open_ = false;
    busy_ = false;
    codeRequired_ = false;
    message_.clear();
    emit changed();
}

void SessionDialog::setCodeRequired(bool on) {
    if (codeRequired_ == on) return;
    codeRequired_ = on;
    emit changed();
}

void SessionDialog::setBusy(bool on) {
    if (busy_ == on) return;
    busy_ = on;
    emit changed();
}

void SessionDialog::setMessage(const QString& message) {
    if (message_ == message) return;
    message_ = message;
    emit changed();
}

bool SessionDialog::submit(const QString& password, const QString& code) {
    if (!open_ || busy_) return false;
    if (password.isEmpty()) {
        setMessage(QStringLiteral("Ingrese su contraseña"));
        return false;
    }
    if (codeRequired_) {
        const QString error = VerificationCode::error(code);
        if (!error.isEmpty()) {
            setMessage(error);
            return false;
        }
    }
    setMessage(QString());
    emit signInRequested(password.trimmed(), codeRequired_ ? code.trimmed() : QString());
    return true;
}

void SessionDialog::leave() {
    if (!open_) return;
    emit leaveRequested();
}
