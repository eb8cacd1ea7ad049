#pragma once
// The application root and the root screen that chooses what the window shows.

#include "config/app_config.h"
#include "core/ui.h"

#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;
class SecureStorage;

// The root screen: restores the session and picks one of five faces.
class AppEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by NuvexApp")
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool showOnboarding READ showOnboarding NOTIFY changed)
    Q_PROPERTY(bool showLogin READ showLogin NOTIFY changed)
    Q_PROPERTY(QString verifyEmail READ verifyEmailText NOTIFY changed)
    Q_PROPERTY(Face face READ face NOTIFY faceChanged)
    Q_PROPERTY(QString faceName READ faceName NOTIFY faceChanged)
    Q_PROPERTY(QObject *faceScreen READ faceScreen NOTIFY faceChanged)
    Q_PROPERTY(QUrl faceView READ faceView NOTIFY faceChanged)

public:
    enum class Face { Loading, Onboarding, Verification, Login, MainShell };
    Q_ENUM(Face)

    AppEntry(const AppConfig &config, ApiClient &api, SecureStorage &storage, Ui &ui, QObject *parent = nullptr);
    ~AppEntry() override;

    bool ready() const { return m_ready; }
    bool showOnboarding() const { return m_showOnboarding; }
    bool showLogin() const { return m_showLogin; }
    const std::optional<QString> &verifyEmail() const { return m_verifyEmail; }
    QString verifyEmailText() const { return m_verifyEmail.value_or(QString()); }

    Face face() const;
    QString faceName() const;
    QObject *faceScreen() const { return m_faceScreen; }
    // The view of the face's screen; empty when the face has none yet.
    QUrl faceView() const;

    // Runs the start-up restore once; later calls do nothing.
    QCoro::Task<> restore();

    // Callbacks handed to the faces.
    Q_INVOKABLE void completeOnboarding();
    void startVerify(const QString &email);
    Q_INVOKABLE void completeLogin();
    Q_INVOKABLE void logout();
    Q_INVOKABLE void backFromLogin();
    Q_INVOKABLE void backFromVerification();

Q_SIGNALS:
    void changed();
    void faceChanged();

private:
    QObject *createFaceScreen(Face face);
    void update(bool ready, bool showOnboarding, bool showLogin, std::optional<QString> verifyEmail);
    void setFlags(bool ready, bool showOnboarding, bool showLogin, std::optional<QString> verifyEmail);

    const AppConfig &m_config;
    ApiClient &m_api;
    SecureStorage &m_storage;
    Ui &m_ui;
    bool m_ready = false;
    bool m_showOnboarding = true;
    bool m_showLogin = false;
    std::optional<QString> m_verifyEmail;
    bool m_restoreStarted = false;
    Face m_shownFace = Face::Loading;
    QPointer<QObject> m_faceScreen;
};

// Holds the configuration, the REST client and the store for the whole window, and the frame's
// look: the theme drawn (system as bordo) and whether it is dark.
class NuvexApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by main")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(Ui *ui READ ui CONSTANT)
    Q_PROPERTY(AppEntry *entry READ entry CONSTANT)
    Q_PROPERTY(QString frameTheme READ frameTheme NOTIFY frameChanged)
    Q_PROPERTY(bool frameDark READ frameDark NOTIFY frameChanged)

public:
    static constexpr int themeAnimationMs = 200;

    NuvexApp(const AppConfig &config, ApiClient &api, SecureStorage &storage, QObject *parent = nullptr);
    ~NuvexApp() override;

    const AppConfig &config() const { return m_config; }
    ApiClient &api() { return m_api; }
    SecureStorage &storage() { return m_storage; }
    Ui *ui() const { return m_ui; }
    AppEntry *entry() const { return m_entry; }

    QString title() const { return m_config.appName; }
    QString frameTheme() const;
    bool frameDark() const;

Q_SIGNALS:
    void frameChanged();

private:
    const AppConfig &m_config;
    ApiClient &m_api;
    SecureStorage &m_storage;
    Ui *m_ui;
    AppEntry *m_entry;
};
