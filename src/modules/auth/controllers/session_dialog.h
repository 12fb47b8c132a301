#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// The dialog that opens over the current screen when the server no longer knows the session
// ("Tu sesión expiró"): the account's e-mail, fixed, the password and, when the server asks
// for it, the one-time code. Signing in there keeps the screen and its edits; "Salir" goes to
// the login screen. The session controller opens it and runs what it asks for. Process-wide,
// so that the window shows it over any screen.
class SessionDialog : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    Q_PROPERTY(bool open READ isOpen NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool codeRequired READ codeRequired NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    // Why the last attempt failed, or what is missing ("" when nothing).
    Q_PROPERTY(QString message READ message NOTIFY changed)
public:
    using QObject::QObject;

    bool isOpen() const { return open_; }
    QString email() const { return email_; }
    bool codeRequired() const { return codeRequired_; }
    bool busy() const { return busy_; }
    QString message() const { return message_; }

    void show(const QString& email);
    void hide();
    void setCodeRequired(bool on);
    void setBusy(bool on);
    void setMessage(const QString& message);

    // "Iniciar sesión": checks the fields (a password; six digits when a code is asked for),
    // then asks the session to sign in again with the trimmed texts. False when nothing was
    // asked for.
    Q_INVOKABLE bool submit(const QString& password, const QString& code);
    // "Salir".
    Q_INVOKABLE void leave();

signals:
    void changed();
    void signInRequested(const QString& password, const QString& code);
    void leaveRequested();

private:
    bool open_ = false;
    QString email_;
    bool codeRequired_ = false;
    bool busy_ = false;
    QString message_;
};
