/*
 * Declares the signed-out screen that QML binds to. Each property's notify signal is either the
 * shared changed(), emitted by the flag setters and validate(), or the field's own signal for the
 * four text inputs. The invokables start coroutines that the class does not keep. Results leave
 * the screen only through the three callbacks given at construction, which the entry flow uses to
 * move on, start verification or go back.
 */
#pragma once
// The signed-out face: sign-in and registration on one form, Google sign-in, the way to the
// password reset, and the safety and KVKK sheets.

#include "config/app_config.h"

#include <QJsonObject>
#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

#include <exception>
#include <functional>

class ApiClient;
class SecureStorage;
class Ui;

// QML cannot create it; the entry flow builds it with its collaborators and callbacks.
class LoginScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the entry flow")
    Q_PROPERTY(bool isLogin READ isLogin WRITE setIsLogin NOTIFY changed)
    Q_PROPERTY(bool obscure READ obscure WRITE setObscure NOTIFY changed)
    Q_PROPERTY(bool ageConfirmed READ ageConfirmed WRITE setAgeConfirmed NOTIFY changed)
    Q_PROPERTY(bool kvkkAccepted READ kvkkAccepted WRITE setKvkkAccepted NOTIFY changed)
    Q_PROPERTY(bool googleBusy READ googleBusy NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(QString displayName READ displayName WRITE setDisplayName NOTIFY displayNameChanged)
    Q_PROPERTY(QString inviteCode READ inviteCode WRITE setInviteCode NOTIFY inviteCodeChanged)
    // The messages of the field rules, shown under their fields after a submit; empty when the rule holds.
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString passwordError READ passwordError NOTIFY changed)
    Q_PROPERTY(QString displayNameError READ displayNameError NOTIFY changed)
    // Texts that follow the mode and the busy flags.
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString subheading READ subheading NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString googleLabel READ googleLabel NOTIFY changed)
    Q_PROPERTY(QString modeLinkLabel READ modeLinkLabel NOTIFY changed)
    Q_PROPERTY(QString obscureTooltip READ obscureTooltip NOTIFY changed)

public:
    using Action = std::function<void()>;
    using VerifyAction = std::function<void(const QString &email)>;

    // completeLogin is called after a session is stored; startVerify gets the trimmed e-mail after
    // registration or a 403; back is called from back(). None is checked for emptiness before
    // being called, except back.
    LoginScreen(Action completeLogin, VerifyAction startVerify, Action back, const AppConfig &config, ApiClient &api,
                SecureStorage &storage, Ui &ui, QObject *parent = nullptr);
    ~LoginScreen() override;

    bool isLogin() const { return m_isLogin; }
    void setIsLogin(bool v);
    bool obscure() const { return m_obscure; }
    void setObscure(bool v);
    bool ageConfirmed() const { return m_ageConfirmed; }
    void setAgeConfirmed(bool v);
    bool kvkkAccepted() const { return m_kvkkAccepted; }
    void setKvkkAccepted(bool v);
    bool googleBusy() const { return m_googleBusy; }
    bool busy() const { return m_busy; }

    const QString &email() const { return m_email; }
    void setEmail(const QString &v);
    const QString &password() const { return m_password; }
    void setPassword(const QString &v);
    const QString &displayName() const { return m_displayName; }
    void setDisplayName(const QString &v);
    const QString &inviteCode() const { return m_inviteCode; }
    void setInviteCode(const QString &v);

    const QString &emailError() const { return m_emailError; }
    const QString &passwordError() const { return m_passwordError; }
    const QString &displayNameError() const { return m_displayNameError; }

    QString heading() const;
    QString subheading() const;
    QString primaryLabel() const;
    QString googleLabel() const;
    QString modeLinkLabel() const;
    QString obscureTooltip() const;

    // The view's entry points; each runs its task and leaves it to finish on its own.
    Q_INVOKABLE void submit() { submitTask(); }
    // Started without keeping the task; a second call while busy returns at once.
    Q_INVOKABLE void signInWithGoogle() { signInWithGoogleTask(); }
    // The mode decides whether the display name is validated, whether KVKK consent is required,
    // which endpoint is posted to and all mode-dependent texts.
    Q_INVOKABLE void toggleMode() { setIsLogin(!m_isLogin); }
    Q_INVOKABLE void toggleObscure() { setObscure(!m_obscure); }
    Q_INVOKABLE void back();
    Q_INVOKABLE void openForgot();
    Q_INVOKABLE void openSafety();
    Q_INVOKABLE void openKvkk();

    // Validates, checks age and (when registering) KVKK consent, then signs in or registers; sets
    // busy for the duration unless the screen is destroyed first.
    QCoro::Task<> submitTask();
    // Requires only the age box; takes a Google ID token and exchanges it at the server for a
    // session.
    QCoro::Task<> signInWithGoogleTask();

    // Stores the session a sign-in answer carries (see auth::saveSession).
    QCoro::Task<> saveSession(QJsonObject answer);
    // The text of a failed sign-in, registration or Google sign-in.
    static QString friendlyError(const std::exception_ptr &error, const AppConfig &config);

    // Tests stand in for Google's account chooser; production code never calls this.
    using GoogleSignIn = std::function<QCoro::Task<QString>()>;
    // Replaces the account chooser for every later Google sign-in on this screen.
    void setGoogleSignInForTesting(GoogleSignIn signIn) { m_googleSignIn = std::move(signIn); }

Q_SIGNALS:
    void changed();
    void emailChanged();
    void passwordChanged();
    void displayNameChanged();
    void inviteCodeChanged();

private:
    // Fills the three error texts, emits changed and returns true only when all three are empty.
    bool validate();
    void setBusy(bool v);
    void setGoogleBusy(bool v);
    void fail(const QString &text);

    Action m_completeLogin;
    VerifyAction m_startVerify;
    Action m_back;
    // References, so the objects passed in must outlive the screen; the coroutines copy these
    // references into locals before waiting.
    const AppConfig &m_config;
    ApiClient &m_api;
    SecureStorage &m_storage;
    Ui &m_ui;
    // Empty unless set for testing; empty means the real Google service is used.
    GoogleSignIn m_googleSignIn;

    // The screen opens in sign-in mode with the password hidden and both consent boxes unticked.
    bool m_isLogin = true;
    bool m_obscure = true;
    bool m_ageConfirmed = false;
    bool m_kvkkAccepted = false;
    // The Google flag and the form flag are separate, so each button shows its own busy text.
    bool m_googleBusy = false;
    bool m_busy = false;
    QString m_email;
    QString m_password;
    QString m_displayName;
    QString m_inviteCode;
    QString m_emailError;
    QString m_passwordError;
    QString m_displayNameError;
};
