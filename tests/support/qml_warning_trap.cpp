/*
 * Keeps one process-wide list of QML warnings, guarded by a mutex. The list is filled by a message
 * handler that the trap installs in its constructor and swaps back out in its destructor. The
 * handler records and prints messages above debug and info level that look like QML by category or
 * text, then hands every message to the previous handler. verdict() adds the QWARN lines that look
 * like QML from the QtTest log file set up by argumentsWithLog, and turns the total into an exit
 * code.
 */
#include "qml_warning_trap.h"

#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QTest>

#include <cstdio>

namespace {
// Messages can come from any thread, so access to `recorded` is locked.
QMutex mutex;
QStringList recorded;
// Kept at file scope because the free function `handler` cannot reach the trap's member.
QtMessageHandler previousHandler = nullptr;

bool isQmlMessage(const QMessageLogContext &ctx, const QString &msg)
{
    const QByteArray category = ctx.category ? QByteArray(ctx.category) : QByteArray();
    if (category == "qml" || category == "js" || category.startsWith("qt.qml")) return true;
    // A text test for messages without a QML category, such as those naming "qrc:/..." or
    // "Foo.qml:12".
    return msg.contains(QLatin1String("qrc:/")) || msg.contains(QLatin1String(".qml:"));
}

void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &msg)
{
    // Warnings, criticals and fatals are counted; debug and info messages only pass through.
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

QStringList QmlWarningTrap::argumentsWithLog(QStringList args)
{
    // Without a temporary folder the arguments stay unchanged, and verdict() relies on the
    // handler's list alone.
    if (!m_logDir.isValid()) return args;
    m_logPath = m_logDir.filePath(QStringLiteral("test.log"));
    // Once any -o is given, QtTest stops writing to the console by default. So "-,txt" is added
    // only when the caller had no -o of their own; otherwise the console output would vanish.
    const bool ownOutputs = args.contains(QLatin1String("-o"));
    args << QStringLiteral("-o") << m_logPath + QStringLiteral(",txt");
    if (!ownOutputs) args << QStringLiteral("-o") << QStringLiteral("-,txt");
    return args;
}

int QmlWarningTrap::verdict() const
{
    QStringList w = warnings();
    QFile log(m_logPath);
    if (!m_logPath.isEmpty() && log.open(QIODevice::ReadOnly | QIODevice::Text)) {
        // QtTest prints warnings as "QWARN  : Test::function() <message>"; QML ones name a .qml location.
        static const QRegularExpression qml(QStringLiteral(R"(\.qml(:\d+)?|qrc:/|\bQML\b)"));
        for (const QByteArray &line : log.readAll().split('\n')) {
            const QString text = QString::fromUtf8(line);
            // A QWARN line counts when it matches ".qml", optionally followed by ":<line>", or
            // "qrc:/", or the word QML.
            if (text.startsWith(QLatin1String("QWARN")) && qml.match(text).hasMatch()) w.append(text);
        }
    }
    if (w.isEmpty()) return 0;
    for (const QString &line : w) std::fprintf(stderr, "QML WARNING: %s\n", qPrintable(line));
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
