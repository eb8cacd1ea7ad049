/*
 * Returns the process-wide backend, created on the first call as a child of the application
 * object: Windows toasts on Windows, the session-bus notification service elsewhere.
 */
#include "desktop_notifications.h"

#include <QCoreApplication>

#ifdef Q_OS_WIN
#include "windows_notifications.h"
#else
#include "freedesktop_notifications.h"
#endif

DesktopNotifications &DesktopNotifications::shared()
{
    // Lives as long as the application object.
    static DesktopNotifications *instance =
#ifdef Q_OS_WIN
        createWindowsNotifications(QCoreApplication::instance());
#else
        new FreedesktopNotifications(QDBusConnection::sessionBus(), QCoreApplication::instance());
#endif
    return *instance;
}
