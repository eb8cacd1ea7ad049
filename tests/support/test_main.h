#pragma once
// The main() of every GUI test: links the static QML module, fails on any QML warning,
// and runs the QtTest object.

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
        const int rc = QTest::qExec(&tc, argc, argv);                                                   \
        return rc != 0 ? rc : trap.verdict();                                                           \
    }
