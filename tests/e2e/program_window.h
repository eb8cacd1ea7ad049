#pragma once
// The program's own window (Main.qml over a NuvexApp) against a given API, driven the way a
// user drives it: controls found by object name, typed into and clicked.

#include "app.h"
#include "config/app_config.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>

#include <memory>

class ApiClient;
class SecureStorage;

class ProgramWindow {
public:
    explicit ProgramWindow(const QString &apiBase);
    ~ProgramWindow();

    bool ok() const { return m_window != nullptr; }
    NuvexApp &app() { return *m_app; }
    AppEntry &entry() { return *m_app->entry(); }
    Ui &ui() { return *m_app->ui(); }
    ApiClient &api() { return *m_api; }
    SecureStorage &storage() { return *m_storage; }
    QQuickWindow *window() const { return m_window; }

    // The shown control with that object name, topmost first; null when none is shown.
    QQuickItem *find(const QString &name) const;
    // Waits up to `ms` for the control to be shown.
    QQuickItem *waitFor(const QString &name, int ms = 20000) const;
    // Clicks the middle of the control.
    bool click(const QString &name);
    // Gives the control the keyboard focus, empties it and types `text` key by key.
    bool type(const QString &name, const QString &text);
    void press(Qt::Key key);

private:
    AppConfig m_config;
    std::unique_ptr<SecureStorage> m_storage;
    QNetworkAccessManager m_network;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<NuvexApp> m_app;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};
