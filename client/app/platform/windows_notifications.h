#pragma once
// Windows toasts tied to the program's application user model id; the tray balloon stands in
// where toasts are unavailable (no registered shortcut, older systems).

#include <QtGlobal>

#ifdef Q_OS_WIN

class DesktopNotifications;
class QObject;

DesktopNotifications *createWindowsNotifications(QObject *parent);

#endif
