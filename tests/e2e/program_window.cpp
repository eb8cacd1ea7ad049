/*
 * Builds the program's window the way the application would, but over an in-memory store and a
 * given API base, then drives it with simulated mouse and key events. Controls are found by
 * walking the scene's item tree for shown items with a matching object name. click and type first
 * wait for the control to appear and to stop moving, then send their events to the window. The
 * constructor clears the shared Session before it builds the client, the app and the QML engine,
 * and restores the entry state only once the window is exposed.
 */
#include "program_window.h"

#include "core/engine_setup.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// An item counts as shown only when it and every ancestor are visible with an opacity above zero.
bool shown(const QQuickItem *item)
{
    for (const QQuickItem *i = item; i; i = i->parentItem())
        if (!i->isVisible() || i->opacity() <= 0) return false;
    return true;
}

void collect(QQuickItem *item, const QString &name, QList<QQuickItem *> &out)
{
    // Matches are collected in tree order, parents before children and earlier siblings first.
    if (item->objectName() == name && shown(item)) out.append(item);
    for (QQuickItem *child : item->childItems()) collect(child, name, out);
}
} // namespace

ProgramWindow::ProgramWindow(const QString &apiBase)
    : m_config(AppConfig::built())
    , m_storage(SecureStorage::inMemory())
{
    m_config.apiBaseUrl = apiBase;
    // Session is a process-wide singleton; clearing it keeps one window's sign-in from reaching
    // the next.
    Session::instance().clear();
    Session::instance().setApiBase(apiBase);
    m_api = std::make_unique<ApiClient>(apiBase, *m_storage, m_network);
    m_app = std::make_unique<NuvexApp>(m_config, *m_api, *m_storage);
    m_engine = std::make_unique<QQmlApplicationEngine>();
    prepareEngine(*m_engine);
    m_engine->setInitialProperties({{u"app"_s, QVariant::fromValue(m_app.get())}});
    m_engine->load(QUrl(u"qrc:/qt/qml/Tolami/app/Main.qml"_s));
    // After a failed load, a non-window root or a failed exposure, m_window stays null and ok()
    // reports false.
    if (m_engine->rootObjects().isEmpty()) return;
    m_window = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
    if (!m_window) return;
    // Tall enough that the longest form needs no scrolling.
    m_window->resize(1100, 1150);
    if (!QTest::qWaitForWindowExposed(m_window)) {
        m_window = nullptr;
        return;
    }
    // restore runs only after the window is exposed, so the first face is chosen with the QML
    // already on screen.
    m_app->entry()->restore();
}

ProgramWindow::~ProgramWindow()
{
    // The engine is destroyed before the app it was handed as the app property.
    m_engine.reset();
    m_app.reset();
}

QQuickItem *ProgramWindow::find(const QString &name) const
{
    if (!m_window) return nullptr;
    QList<QQuickItem *> found;
    collect(m_window->contentItem(), name, found);
    // The last match is taken as the topmost, for example a sheet's field drawn over a page's
    // field with the same name.
    return found.isEmpty() ? nullptr : found.constLast();
}

QQuickItem *ProgramWindow::waitFor(const QString &name, int ms) const
{
    QQuickItem *item = nullptr;
    // item is assigned inside the predicate, so the pointer that was found is kept without a
    // second search.
    if (!QTest::qWaitFor([&] { return (item = find(name)) != nullptr; }, ms)) return nullptr;
    return item;
}

namespace {
// Waits until a page that just appeared has finished moving in.
bool settled(QQuickItem *item)
{
    return QTest::qWaitFor(
        [item] {
            // Compares the item's scene position 120 ms apart; an unchanged position means it has
            // stopped moving, and the check gives up after 10 s.
            const QPointF before = item->mapToScene(QPointF(0, 0));
            QTest::qWait(120);
            return item->mapToScene(QPointF(0, 0)) == before;
        },
        10000);
}
} // namespace

bool ProgramWindow::click(const QString &name)
{
    QQuickItem *item = waitFor(name);
    if (!item || !settled(item)) return false;
    // The click goes to the window at the item's centre in scene coordinates, so whatever is drawn
    // on top there receives it.
    const QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(m_window, Qt::LeftButton, {}, middle.toPoint());
    return true;
}

bool ProgramWindow::type(const QString &name, const QString &text)
{
    QQuickItem *item = waitFor(name);
    if (!item || !settled(item)) return false;
    item->forceActiveFocus(Qt::TabFocusReason);
    // Ctrl+A followed by Backspace empties whatever the field held.
    QTest::keyClick(m_window, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(m_window, Qt::Key_Backspace);
    // Typed key by key (QTest types whole texts into widgets only).
    for (const QChar c : text) QTest::keyClick(m_window, c.toLatin1());
    return true;
}

// Sent to the window, so it reaches whichever item has the focus.
void ProgramWindow::press(Qt::Key key) { QTest::keyClick(m_window, key); }
