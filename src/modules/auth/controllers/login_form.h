#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

#include "modules/auth/controllers/auth_controller.h"

// The login screen's form: the two texts and their messages. Validation runs only on submit:
// an empty text is refused; a text of blanks passes and is sent trimmed (the server refuses
// it).
class LoginForm : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        AuthController* controller READ controller WRITE setController NOTIFY controllerChanged)
    Q_PROPERTY(QString email MEMBER email_ NOTIFY emailChanged)
    Q_PROPERTY(QString password MEMBER password_ NOTIFY passwordChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY errorsChanged)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY errorsChanged)
public:
    using QObject::QObject;

    AuthController* controller() const { return controller_; }
    void setController(AuthController* controller);
    QString emailError() const { return emailError_; }
    QString passwordError() const { return passwordError_; }

    // Validates; when both fields pass, starts the sign-in with the trimmed texts.
    Q_INVOKABLE bool submit();

signals:
    void controllerChanged();
    void emailChanged();
    void passwordChanged();
    void errorsChanged();

private:
    QPointer<AuthController> controller_;
    QString email_;
    QString password_;
    QString emailError_;
    QString passwordError_;
};
