#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

// Fails the test run on any QML warning: a message handler records every warning from the
// QML engine (categories "qml", "js", "qt.qml*", or naming a .qml location) and the run's exit
// code turns non-zero.
class QmlWarningTrap {
public:
    QmlWarningTrap();
    ~QmlWarningTrap();

    // 0 when no QML warning arrived, 1 otherwise (printed with the warnings).
    int verdict() const;
    static QStringList warnings();
    static void clear();

private:
    QtMessageHandler m_previous;
};
