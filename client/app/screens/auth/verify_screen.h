/*
 * A QML-facing object holding the state of the verification step: the typed code, the busy and
 * resending flags, and the resend countdown with its own timer. QML reads the properties and calls
 * verify, resend and back; the first two start verifyTask and resendTask, while finishing and
 * leaving go through the two injected actions. The notify signals are shared, so any change to
 * resending or countdown must emit resendChanged, and any change to busy must emit busyChanged, or
 * the labels and resendEnabled go stale in QML.
 */
#pragma once
// The face shown while an address awaits verification: the 6-digit code signs the user in; a new
// code may be asked for once a minute.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>

class ApiClient;
class SecureStorage;
class Ui;

class VerifyScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the entry flow")
    Q_PROPERTY(QString email READ email CONSTANT)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY codeChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool resending READ resending NOTIFY resendChanged)
    Q_PROPERTY(int countdown READ countdown NOTIFY resendChanged)
    Q_PROPERTY(QString sentLine READ sentLine CONSTANT)
    Q_PROPERTY(QString verifyLabel READ verifyLabel NOTIFY busyChanged)
    Q_PROPERTY(QString resendLabel READ resendLabel NOTIFY resendChanged)
    Q_PROPERTY(bool resendEnabled READ resendEnabled NOTIFY resendChanged)

public:
    using Action = std::function<void()>;

    static constexpr std::chrono::milliseconds tickInterval{1000};
    // Counting down from 60, resendEnabled stays false from 60 through 1 and turns true at 0, once
    // no resend is running.
    static constexpr int resendWaitSeconds = 60;

    VerifyScreen(QString email, ApiClient &api, SecureStorage &storage, Ui &ui, Action completeLogin, Action back,
                 QObject *parent = nullptr);
    ~VerifyScreen() override;

    const QString &email() const { return m_email; }
    const QString &code() const { return m_code; }
    // Keeps digits only, at most six.
    void setCode(const QString &v);
    bool busy() const { return m_busy; }
    bool resending() const { return m_resending; }
    int countdown() const { return m_countdown; }
    QString sentLine() const;
    QString verifyLabel() const;
    QString resendLabel() const;
    bool resendEnabled() const { return m_countdown < 1 && !m_resending; }

    const QTimer &countdownTimer() const { return m_timer; }

    // The task is dropped, so QML cannot await it; callers that need the outcome use verifyTask.
    Q_INVOKABLE void verify() { verifyTask(); }
    Q_INVOKABLE void resend() { resendTask(); }
    Q_INVOKABLE void back();

    QCoro::Task<> verifyTask();
    QCoro::Task<> resendTask();
    // One second of the resend countdown has passed.
    void tick();

Q_SIGNALS:
    void codeChanged();
    void busyChanged();
    void resendChanged();

private:
    void setBusy(bool v);
    void setResending(bool v);

    QString m_email;
    ApiClient &m_api;
    SecureStorage &m_storage;
    Ui &m_ui;
    Action m_completeLogin;
    Action m_back;
    QString m_code;
    bool m_busy = false;
    bool m_resending = false;
    int m_countdown = 0;
    QTimer m_timer;
};
