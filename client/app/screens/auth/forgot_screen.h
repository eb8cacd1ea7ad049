#pragma once
// Setting a new password with a code sent by e-mail: first the address, then the code and the
// new password. Pushed from the login screen and from the settings.

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include <QCoro/QCoroTask>

class ApiClient;
class Ui;

class ForgotScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Pushed by the login and settings screens")
    Q_PROPERTY(bool codeSent READ codeSent NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool obscure READ obscure WRITE setObscure NOTIFY changed)
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(QString newPassword READ newPassword WRITE setNewPassword NOTIFY newPasswordChanged)
    Q_PROPERTY(QString emailError READ emailError NOTIFY changed)
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    Q_PROPERTY(QString newPasswordError READ newPasswordError NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString primaryLabel READ primaryLabel NOTIFY changed)
    Q_PROPERTY(QString obscureTooltip READ obscureTooltip NOTIFY changed)

public:
    ForgotScreen(ApiClient &api, Ui &ui, QObject *parent = nullptr);
    ~ForgotScreen() override;

    bool codeSent() const { return m_codeSent; }
    bool busy() const { return m_busy; }
    bool obscure() const { return m_obscure; }
    void setObscure(bool v);
    const QString &email() const { return m_email; }
    void setEmail(const QString &v);
    const QString &code() const { return m_code; }
    // Keeps digits only, at most six.
    void setCode(const QString &v);
    const QString &newPassword() const { return m_newPassword; }
    void setNewPassword(const QString &v);
    const QString &emailError() const { return m_emailError; }
    const QString &codeError() const { return m_codeError; }
    const QString &newPasswordError() const { return m_newPasswordError; }

    QString heading() const;
    QString primaryLabel() const;
    QString obscureTooltip() const;

    // The primary button: sends the code in the first step, resets in the second.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void toggleObscure() { setObscure(!m_obscure); }
    // "Farklı e-posta kullan": back to the first step, keeping what was typed.
    Q_INVOKABLE void useDifferentEmail();
    Q_INVOKABLE void close();

    QCoro::Task<> sendCode();
    QCoro::Task<> reset();

Q_SIGNALS:
    void changed();
    void emailChanged();
    void codeChanged();
    void newPasswordChanged();

private:
    bool validate();
    void setBusy(bool v);

    ApiClient &m_api;
    Ui &m_ui;
    bool m_codeSent = false;
    bool m_busy = false;
    bool m_obscure = true;
    bool m_closed = false;
    QString m_email;
    QString m_code;
    QString m_newPassword;
    QString m_emailError;
    QString m_codeError;
    QString m_newPasswordError;
};
