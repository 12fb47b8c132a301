#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "modules/auth/controllers/auth_controller.h"

// The login screen's form: the two texts and their messages, and, once the server asks for a
// two-factor account's one-time code, the code step (the e-mail and password kept). Validation
// runs only on submit: an empty text is refused; a text of blanks passes and is sent trimmed
// (the server refuses it); a code must be six digits.
class LoginForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        AuthController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString email MEMBER email_ NOTIFY emailChanged)
    Q_PROPERTY(QString password MEMBER password_ NOTIFY passwordChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
    Q_PROPERTY(QString code MEMBER code_ NOTIFY codeChanged)
    Q_PROPERTY(QString codeError READ codeError NOTIFY errorsChanged)
public:
    using QObject::QObject;

    AuthController* controller() const { return controller_; }
    void setController(AuthController* controller);
    QString emailError() const { return emailError_; }
    QString passwordError() const { return passwordError_; }
    QString codeError() const { return codeError_; }

    // Validates; when both fields pass, starts the sign-in with the trimmed texts. In the code
    // step, the code is checked and sent with them.
    Q_INVOKABLE bool submit();
    // Back from the code step to the e-mail and password (still typed).
    Q_INVOKABLE void back();

signals:
    void controllerChanged();
    void emailChanged();
    void passwordChanged();
    void codeChanged();
    void errorsChanged();

private:
    QPointer<AuthController> controller_;
    QString email_;
    QString password_;
    QString emailError_;
    QString passwordError_;
    QString code_;
    QString codeError_;
};
