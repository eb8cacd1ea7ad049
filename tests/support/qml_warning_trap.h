#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

// Fails the test run on any QML warning: a message handler records every warning from the
// QML engine (categories "qml", "js", "qt.qml*", or naming a .qml location) and the run's exit
// code turns non-zero.
class QmlWarningTrap {
public:
    QmlWarningTrap();
    ~QmlWarningTrap();

    // The test arguments plus a plain-text log file that verdict() scans, and the console log
    // unless the caller chose outputs of its own.
    QStringList argumentsWithLog(QStringList args);

    // 0 when no QML warning arrived, 1 otherwise (printed with the warnings).
    int verdict() const;
    static QStringList warnings();
    static void clear();

private:
    QtMessageHandler m_previous;
    QTemporaryDir m_logDir;
    QString m_logPath;
};
