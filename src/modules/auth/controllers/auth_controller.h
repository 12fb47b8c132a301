#pragma once

#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>
#include <QString>
#include <memory>
#include <optional>

#include "core/container/attempt.h"
#include "core/container/controller.h"
#include "core/services/session_user.h"
#include "records/models/user_model.h"
#include "repositories/auth_repository.h"

class AccountRights;
class AppException;
class ServerSettings;
class ServiceContainer;
class SessionDialog;
class SessionWatch;

// The session: the signed-in user, the login and account screens' flags and fields, and the
// sign-in, session check, sign-out and password change flows. One instance for the process.
class DevicesController;

class AuthController : public Controller, public SessionUser {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by its route's binding")
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY userChanged)
    Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
    Q_PROPERTY(QString userEmail READ userEmail NOTIFY userChanged)
    Q_PROPERTY(bool showPassword READ showPassword WRITE setShowPassword NOTIFY showPasswordChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY loggedInChanged)
    // The server asked for the account's one-time code: the login form shows its code step.
    Q_PROPERTY(bool codeRequired READ codeRequired NOTIFY codeRequiredChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(QString confirmPassword READ confirmPassword WRITE setConfirmPassword NOTIFY
                   confirmPasswordChanged)
public:
    explicit AuthController(ServiceContainer& container);
    ~AuthController() override;

    // Signs in; with `code` for a two-factor account. The server's settings are read first
    // when they were not yet.
    QCoro::Task<void> login(QString email, QString password, std::optional<QString> code = {});
    // Reads the server's settings (its restrictions, where its map opens).
    QCoro::Task<void> loadServer();
    QCoro::Task<void> checkLoginStatus();
    QCoro::Task<void> logout();
    QCoro::Task<void> updatePassword(QString newPassword);

    // The screens' entry points: they start a flow and do not wait for it.
    Q_INVOKABLE void startLogin(const QString& email, const QString& password);
    // The code step's submit: the same e-mail and password with the one-time code.
    Q_INVOKABLE void startLoginWithCode(const QString& email, const QString& password,
                                        const QString& code);
    // Back from the code step to the e-mail and password.
    Q_INVOKABLE void cancelCode() { setCodeRequired(false); }
    Q_INVOKABLE void startLogout();
    // "Actualizar contraseña": checks the two fields, then starts the password change.
    Q_INVOKABLE void submitPasswordChange();
    Q_INVOKABLE void toggleShowPassword() { setShowPassword(!showPassword_); }
    // "Cambiar servidor": opens the server screen in place of every route; once the screens
    // are gone, everything bound to the current server is dropped (this controller too).
    Q_INVOKABLE void changeServer();

    // Throws AppException when no user is signed in.
    const UserModel& user() const;
    bool hasUser() const { return user_.has_value(); }
    qint64 userId() const override { return user_ ? user_->id : 0; }
    QString userName() const { return user_ ? user_->name : QString(); }
    QString userEmail() const { return user_ ? user_->email : QString(); }
    bool showPassword() const { return showPassword_; }
    void setShowPassword(bool on);
    bool isLoading() const { return isLoading_; }
    bool loggedIn() const { return loggedIn_; }
    bool codeRequired() const { return codeRequired_; }
    QString newPassword() const { return newPassword_; }
    void setNewPassword(const QString& text);
    QString confirmPassword() const { return confirmPassword_; }
    void setConfirmPassword(const QString& text);

    const std::shared_ptr<AuthRepository>& repository() const { return repository_; }

signals:
    void userChanged();
    void showPasswordChanged();
    void isLoadingChanged();
    void loggedInChanged();
    void codeRequiredChanged();
    void newPasswordChanged();
    void confirmPasswordChanged();

private:
    // The stages of the flows, each run only while this controller is open.
    QCoro::Task<void> signedIn(Attempt<AuthRepository::SignIn> reply);
    QCoro::Task<void> tokenConfigured(const Attempt<void>& token);
    QCoro::Task<void> devicesLoaded(Attempt<bool> loaded);
    void loginEnded(bool loaded);
    void loginFailed(const AppException& e);
    QCoro::Task<void> sessionChecked(std::optional<UserModel> user);
    void loggedOut(const Attempt<void>& done);
    // The device store of this session tells when the server no longer knows the session
    // (its load of positions got a 401): the sign-out then runs here, with a notice.
    void watchSession(DevicesController& devices);
    void sessionLost();
    // The notice, then the sign-out.
    void endLostSession();
    // A reply 401 or a refused opening of the live channel: the session is lost when it was
    // this session's cookie (an older request's does not count).
    void sessionRefused(const QString& path, const QByteArray& cookie);
    // The dialog over the current screen; signing in there keeps the screen.
    void openSessionDialog();
    void signInAgain(const QString& password, const QString& code);
    QCoro::Task<void> signedInAgain(Attempt<AuthRepository::SignIn> reply);
    void leaveLostSession();
    void stopSignInLoad();
    QCoro::Task<void> passwordUserRead(Attempt<std::optional<UserModel>> fresh,
                                       QString newPassword);
    void passwordUpdated(Attempt<std::optional<UserModel>> reply);

    // The user, and with it what the account may do.
    void setUser(UserModel user);
    void setCodeRequired(bool on);
    void setLoading(bool on);
    void setLoggedIn(bool on);
    void toastError(const QString& message);

    ServiceContainer& container_;
    std::shared_ptr<AuthRepository> repository_;
    std::optional<UserModel> user_;
    bool showPassword_ = false;
    bool isLoading_ = false;
    bool loggedIn_ = false;
    bool codeRequired_ = false;
    bool sessionLostWhileSigningIn_ = false;
    // Process-wide, when registered: the dialog of a lost session, the watch that tells the
    // screens when it is resumed, the server's settings and what the account may do.
    std::shared_ptr<SessionDialog> sessionDialog_;
    std::shared_ptr<SessionWatch> sessionWatch_;
    std::shared_ptr<ServerSettings> serverSettings_;
    std::shared_ptr<AccountRights> rights_;
    std::weak_ptr<DevicesController> signInStore_;  // the store a sign-in under way loads
    QString newPassword_;
    QString confirmPassword_;
};
