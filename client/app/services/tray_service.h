#pragma once
// The program's life in the system tray: closing the window hides it, the tray icon brings it
// back, and the tray menu is the way to quit.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QMenu;
class QWindow;

class TrayHost : public QObject {
    Q_OBJECT

public:
    explicit TrayHost(QWindow *window, QObject *parent = nullptr);
    ~TrayHost() override;

    // Sets up prevent-close, the icon, its tooltip and menu. Returns false when the tray is not
    // available; the program then runs without a tray and the close button closes.
    bool init();

    // Left click on the icon: hides a shown window, shows a hidden one.
    void toggle();
    // Shows the window and gives it the keyboard focus.
    void show();
    // Hides the window instead of closing it while prevent-close is set.
    void onWindowClose();
    // Ends the program.
    void quitApp();

    bool preventClose() const { return m_preventClose; }
    QSystemTrayIcon *trayIcon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu.get(); }

    // The icon file the tray reads: "tolami/tolami-tray.ico" in the temporary folder.
    static QString iconFilePath();
    // The one host of this run (the first created), or null.
    static TrayHost *instance();

    // Tests watch the program's end instead of ending the test run.
    void setQuitHandler(std::function<void()> quit) { m_quit = std::move(quit); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);
    void onMenuItem(const QString &key);
    static bool ensureIconFile(const QString &path);

    QPointer<QWindow> m_window;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    bool m_preventClose = false;
    std::function<void()> m_quit;
};

// Start-up's tray set-up: creates the host for `window` and sets it up once the event loop runs.
TrayHost *initTray(QWindow *window);
