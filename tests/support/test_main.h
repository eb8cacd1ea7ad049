#pragma once
// The main() of every GUI test: links the static QML module, runs the QtTest object and fails
// the run on any QML warning.
//
// QtTest replaces the message handler while it runs and does not pass messages on, so the
// run also writes its log to a file, which is scanned for QML warnings afterwards.

#include "qml_warning_trap.h"

#include <QApplication>
#include <QQuickStyle>
#include <QTest>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TolamiPlugin)

#define TOLAMI_TEST_MAIN(TestObject)                                                                    \
    int main(int argc, char *argv[])                                                                    \
    {                                                                                                   \
        QApplication app(argc, argv);                                                                   \
        QApplication::setOrganizationName(QStringLiteral("TolamiTest"));                                \
        QApplication::setApplicationName(QStringLiteral("TolamiTest"));                                 \
        QQuickStyle::setStyle(QStringLiteral("Material"));                                             \
        QmlWarningTrap trap;                                                                            \
        TestObject tc;                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                      \
        const QStringList args = trap.argumentsWithLog(app.arguments());                                \
        const int rc = QTest::qExec(&tc, args);                                                         \
        return rc != 0 ? rc : trap.verdict();                                                           \
    }
