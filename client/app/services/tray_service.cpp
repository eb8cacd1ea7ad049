/*
 * Puts the main window behind a tray icon. An event filter turns the window's close into a hide, a
 * left click on the icon toggles the window, and the context menu shows the window or quits.
 * initTray delays set-up until the event loop runs. Set-up gives up, leaving normal closing, when
 * there is no window, no tray or no usable icon. The icon is copied from the resources into a
 * temporary file and loaded from there.
 */
#include "tray_service.h"

#include "platform/window_control.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QSaveFile>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {
// The first host constructed. Only that host's destructor clears it.
TrayHost *g_instance = nullptr;
const QString iconAsset = u":/assets/icon/tolami-tray.ico"_s;
} // namespace

TrayHost::TrayHost(QWindow *window, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_quit([] { QCoreApplication::quit(); })
{
    if (!g_instance) g_instance = this;
}

TrayHost::~TrayHost()
{
    if (g_instance == this) g_instance = nullptr;
    // m_window is a QPointer, so a destroyed window is null here and skipped.
    if (m_window) m_window->removeEventFilter(this);
}

TrayHost *TrayHost::instance() { return g_instance; }

QString TrayHost::iconFilePath() { return QDir::tempPath() + u"/tolami/tolami-tray.ico"_s; }

bool TrayHost::ensureIconFile(const QString &path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
    // Copied once; a later start uses the file as it is.
    if (QFileInfo::exists(path)) return true;
    QFile asset(iconAsset);
    if (!asset.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = asset.readAll();
    QSaveFile out(path);
    // An empty resource counts as failure. commit publishes the file only after the whole write.
    return !bytes.isEmpty() && out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() &&
           out.commit();
}

bool TrayHost::init()
{
    // A non-null m_icon means set-up already succeeded, so a second call returns false and builds
    // nothing.
    if (!m_window || m_icon) return false;
    // Registered before the tray check, so the window is set even when there is no tray.
    window_control::setMainWindow(m_window);
    // Without a tray a hidden window could never come back: the close button then closes.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) return false;

    const QString path = iconFilePath();
    if (!ensureIconFile(path)) return false;
    const QIcon icon(path);
    if (icon.isNull()) return false;

    m_menu = std::make_unique<QMenu>();
    // Items carry keys in data(), and onMenuItem dispatches on these keys, not on the labels.
    m_menu->addAction(u"Aç"_s)->setData(u"show"_s);
    m_menu->addSeparator();
    m_menu->addAction(u"Çıkış"_s)->setData(u"quit"_s);
    connect(m_menu.get(), &QMenu::triggered, this,
            [this](QAction *item) { onMenuItem(item->data().toString()); });

    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(u"Tolami"_s);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &TrayHost::onActivated);
    m_icon->show();

    m_window->installEventFilter(this);
    // Turned on only after the icon is shown, so a failed set-up never hides the window.
    m_preventClose = true;
    // Hidden in the tray is still running; only the menu's quit ends the program.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    return true;
}

void TrayHost::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // The context menu is opened by the tray itself (it is the icon's context menu).
    if (reason == QSystemTrayIcon::Trigger) toggle();
}

void TrayHost::onMenuItem(const QString &key)
{
    if (key == u"quit")
        quitApp();
    else if (key == u"show")
        show();
}

void TrayHost::toggle()
{
    if (!m_window) return;
    if (m_window->isVisible())
        m_window->hide();
    else
        show();
}

void TrayHost::show() { window_control::showAndFocus(m_window); }

void TrayHost::onWindowClose()
{
    // Without prevent-close this does nothing.
    if (m_preventClose && m_window) m_window->hide();
}

bool TrayHost::eventFilter(QObject *watched, QEvent *event)
{
    // Only close events of the watched window are swallowed, and only while prevent-close is set.
    // Everything else goes to the base filter.
    if (watched == m_window && event->type() == QEvent::Close && m_preventClose) {
        event->ignore();
        onWindowClose();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void TrayHost::quitApp()
{
    // Cleared first so the close below is not turned into a hide by the filter.
    m_preventClose = false;
    if (m_window) m_window->close();
    if (m_icon) m_icon->hide();
    // Defaults to QCoreApplication::quit, unless setQuitHandler replaced it.
    m_quit();
}

TrayHost *initTray(QWindow *window)
{
    // Parented to the application object, so the host lives until the application is destroyed.
    // The queued call's init() result is ignored.
    auto *host = new TrayHost(window, QCoreApplication::instance());
    // Set up once the event loop runs; start-up does not wait for it.
    QMetaObject::invokeMethod(
        host, [host] { host->init(); }, Qt::QueuedConnection);
    return host;
}
