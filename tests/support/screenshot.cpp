/*
 * Builds a fresh QML engine for each harness and loads an inline ThemedWindow frame. The frame's
 * Loader loads the requested view with its properties. The harness waits for the window to be
 * exposed and active. grab waits a fixed time before copying the window. The frame's `content`
 * alias is how item() reaches the loaded view, and savePng writes the result to disk.
 */
#include "screenshot.h"

#include "core/engine_setup.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {
const char frameSource[] = R"(
import QtQuick
import QtQuick.Controls
import Tolami
ThemedWindow {
    id: w
    property url view
    property var viewProperties
    property alias content: loader.item
    visible: true
    Loader {
        id: loader
        anchors.fill: parent
        Component.onCompleted: setSource(w.view, w.viewProperties)
    }
}
)";
}

ViewHarness::ViewHarness(const QUrl &view, const QVariantMap &properties, QSize size)
    : m_engine(std::make_unique<QQmlApplicationEngine>())
{
    prepareEngine(*m_engine);
    // Initial properties must be set before loadData, since they apply to the root object it
    // creates.
    m_engine->setInitialProperties({{QStringLiteral("view"), view},
                                    {QStringLiteral("viewProperties"), properties},
                                    {QStringLiteral("width"), size.width()},
                                    {QStringLiteral("height"), size.height()}});
    // The qrc URL names the inline frame in engine messages. Those messages contain "qrc:/", so
    // the warning trap counts them.
    m_engine->loadData(frameSource, QUrl(QStringLiteral("qrc:/tests/ShotFrame.qml")));
    if (!m_engine->rootObjects().isEmpty())
        m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    // A window that never gets exposed is dropped, so ok() is false and item() returns null.
    if (m_window && !QTest::qWaitForWindowExposed(m_window)) m_window = nullptr;
    if (m_window) {
        // Keyboard tests need the window to hold the focus (there is no window manager under Xvfb).
        if (!activateWindow(m_window)) qWarning("test window did not become active");
    }
}

bool activateWindow(QWindow *window)
{
    // Up to five requests with two seconds each, so at most about ten seconds before giving up.
    for (int attempt = 0; attempt < 5; ++attempt) {
        window->requestActivate();
        if (QTest::qWaitForWindowActive(window, 2000)) return true;
    }
    return false;
}

ViewHarness::~ViewHarness() = default;

QObject *ViewHarness::item() const
{
    // Null when there is no window or the Loader has not produced an item.
    return m_window ? m_window->property("content").value<QObject *>() : nullptr;
}

QImage ViewHarness::grab(int settleMs)
{
    if (!m_window) return {};
    // A fixed wait lets animations and loads run; the grab does not check whether they have ended.
    QTest::qWait(settleMs);
    return m_window->grabWindow();
}

QString savePng(const QImage &image, const QString &dir, const QString &name)
{
    // mkpath also creates missing parent folders, such as "build/screens".
    QDir().mkpath(dir);
    const QString path = dir + u'/' + name + QStringLiteral(".png");
    image.save(path);
    return path;
}
