#include "qml_warning_trap.h"

#include <QMutex>
#include <QTest>

#include <cstdio>

namespace {
QMutex mutex;
QStringList recorded;
QtMessageHandler previousHandler = nullptr;

bool isQmlMessage(const QMessageLogContext &ctx, const QString &msg)
{
    const QByteArray category = ctx.category ? QByteArray(ctx.category) : QByteArray();
    if (category == "qml" || category == "js" || category.startsWith("qt.qml")) return true;
    return msg.contains(QLatin1String("qrc:/")) || msg.contains(QLatin1String(".qml:"));
}

void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    if (type != QtDebugMsg && type != QtInfoMsg && isQmlMessage(ctx, msg)) {
        {
            QMutexLocker lock(&mutex);
            recorded.append(msg);
        }
        std::fprintf(stderr, "QML WARNING: %s\n", qPrintable(msg));
    }
    if (previousHandler) previousHandler(type, ctx, msg);
}
} // namespace

QmlWarningTrap::QmlWarningTrap() { previousHandler = m_previous = qInstallMessageHandler(handler); }

QmlWarningTrap::~QmlWarningTrap() { qInstallMessageHandler(m_previous); }

int QmlWarningTrap::verdict() const
{
    const QStringList w = warnings();
    if (w.isEmpty()) return 0;
    std::fprintf(stderr, "FAIL: %lld QML warning(s) during the run\n", static_cast<long long>(w.size()));
    return 1;
}

QStringList QmlWarningTrap::warnings()
{
    QMutexLocker lock(&mutex);
    return recorded;
}

void QmlWarningTrap::clear()
{
    QMutexLocker lock(&mutex);
    recorded.clear();
}
