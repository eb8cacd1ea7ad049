// The tray host against a StatusNotifier host on the private session bus: the icon file, the
// menu the tray shows, left clicks, the menu's items, the close button and quitting.

#include "services/tray_service.h"
#include "test_main.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMutex>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// The desktop's tray: answers that a host is there and records the icons that register.
class Watcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)

public:
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    // Returns a copy taken under the mutex, because the list grows on the watcher thread while the
    // test thread reads it.
    QStringList items() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public Q_SLOTS:
    // Records the bus name the icon registers under. The last entry is the name that call()
    // addresses, and init counts entries to see that exactly one new icon registered. The signal
    // is emitted only after the lock is released.
    void RegisterStatusNotifierItem(const QString &service)
    {
        {
            QMutexLocker lock(&m_mutex);
            m_items.append(service);
        }
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    // Host registrations are accepted and ignored; only the items matter to these tests.
    void RegisterStatusNotifierHost(const QString &service) { Q_UNUSED(service); }

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    // Mutable so that the const items() can lock it.
    mutable QMutex m_mutex;
    QStringList m_items;
};

// Serves the watcher from its own thread, so that the toolkit's blocking questions to it
// are answered while the test's thread waits.
class WatcherThread : public QThread {
public:
    // Points at the Watcher that lives on run()'s stack. It is valid only between ready.release()
    // and the end of exec(), and is reset to null before that object goes away.
    Watcher *watcher = nullptr;
    // Released once the watcher is exported and holds its service name. initTestCase acquires it
    // before anything reads watcher.
    QSemaphore ready;

protected:
    void run() override
    {
        // A connection of its own, made on this thread, so the watcher's calls are handled here
        // and not on the test thread's session bus connection.
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"tray-host"_s);
        Watcher w;
        watcher = &w;
        bus.registerObject(u"/StatusNotifierWatcher"_s, &w, QDBusConnection::ExportAllContents);
        bus.registerService(u"org.kde.StatusNotifierWatcher"_s);
        ready.release();
        // Runs this thread's event loop, which delivers the tray's calls to the watcher; it
        // returns after cleanupTestCase calls quit().
        exec();
        // Gives up the name and clears the pointer before w is destroyed at the end of the scope,
        // then drops the connection.
        bus.unregisterService(u"org.kde.StatusNotifierWatcher"_s);
        watcher = nullptr;
        QDBusConnection::disconnectFromBus(u"tray-host"_s);
    }
};

// One node of the dbusmenu layout, flattened. id is the value an Event call needs; label and type
// are the only properties requested.
struct MenuEntry {
    int id;
    QString label;
    QString type;
};

// Walks a layout node (id, properties, children) depth first, appending the node before its
// children. A root with three children therefore yields four entries, root first. Each child
// arrives as a variant that wraps another such structure.
void readLayout(const QDBusArgument &arg, QList<MenuEntry> &out)
{
    int id = 0;
    QVariantMap properties;
    arg.beginStructure();
    arg >> id >> properties;
    out.append({id, properties.value(u"label"_s).toString(), properties.value(u"type"_s).toString()});
    arg.beginArray();
    while (!arg.atEnd()) {
        QDBusVariant child;
        arg >> child;
        readLayout(child.variant().value<QDBusArgument>(), out);
    }
    arg.endArray();
    arg.endStructure();
}

} // namespace

// The watcher thread is shared by the whole case; each test gets a fresh window and tray host from
// init and loses them in cleanup.
class TrayTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp;
    WatcherThread m_watcherThread;
    std::unique_ptr<QWindow> m_window;
    std::unique_ptr<TrayHost> m_host;
    // Counts calls of the quit handler installed in init, and is reset there for each test.
    int m_quits = 0;

    // Calls a method of the tray icon as the desktop's tray does, and waits for the answer
    // while the icon's side runs on this thread.
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &args)
    {
        // The most recently registered name; after init this is the current host's icon.
        const QString item = m_watcherThread.watcher->items().last();
        QDBusMessage message = QDBusMessage::createMethodCall(item, path, interface, method);
        message.setArguments(args);
        // Asynchronous because the icon's side answers on this thread, so a blocking call would
        // wait on itself. Events are processed in 20 ms slices for up to 5 s, and callers check
        // the reply type.
        QDBusPendingCall pending = QDBusConnection::sessionBus().asyncCall(message);
        QDeadlineTimer deadline(5000);
        while (!pending.isFinished() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return pending.reply();
    }

    // Reads the icon's Menu property through Properties.Get. The value comes as a variant holding
    // an object path, and the result is an empty string when the call does not produce a reply.
    QString menuPath()
    {
        const QDBusMessage reply = call(u"/StatusNotifierItem"_s, u"org.freedesktop.DBus.Properties"_s,
                                        u"Get"_s, {u"org.kde.StatusNotifierItem"_s, u"Menu"_s});
        if (reply.type() != QDBusMessage::ReplyMessage) return {};
        return reply.arguments().value(0).value<QDBusVariant>().variant().value<QDBusObjectPath>().path();
    }

    QList<MenuEntry> menuEntries()
    {
        // Parent 0 is the root and depth -1 asks for every level, limited to the label and type
        // properties. Argument 0 of the reply is a revision and argument 1 is the layout.
        const QDBusMessage reply = call(menuPath(), u"com.canonical.dbusmenu"_s, u"GetLayout"_s,
                                        {0, -1, QStringList{u"label"_s, u"type"_s}});
        QList<MenuEntry> entries;
        if (reply.type() != QDBusMessage::ReplyMessage) return entries;
        readLayout(reply.arguments().value(1).value<QDBusArgument>(), entries);
        return entries.mid(1); // without the root
    }

    // Sends a "clicked" Event to the first entry with that label, with empty data and timestamp 0,
    // as a tray does on a click. A failed check here ends only this helper, but the test is still
    // marked failed.
    void chooseFromMenu(const QString &label)
    {
        const QList<MenuEntry> entries = menuEntries();
        const auto it = std::find_if(entries.begin(), entries.end(),
                                     [&](const MenuEntry &e) { return e.label == label; });
        QVERIFY2(it != entries.end(), qPrintable(label));
        const QDBusMessage reply =
            call(menuPath(), u"com.canonical.dbusmenu"_s, u"Event"_s,
                 {it->id, u"clicked"_s, QVariant::fromValue(QDBusVariant(0)), uint(0)});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

    void leftClick()
    {
        // Activate with coordinates is what the tray sends for a left click on the icon.
        const QDBusMessage reply =
            call(u"/StatusNotifierItem"_s, u"org.kde.StatusNotifierItem"_s, u"Activate"_s, {10, 10});
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs the private session bus (scripts/session)");
        QVERIFY(m_temp.isValid());
        // Set before any host runs, so that QDir::tempPath, and with it the icon file, lands in
        // this test's directory.
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        m_watcherThread.start();
        // Blocks until the watcher is exported; without this wait the availability check could
        // find no watcher.
        m_watcherThread.ready.acquire();
        QVERIFY(QSystemTrayIcon::isSystemTrayAvailable());
    }

    void cleanupTestCase()
    {
        // quit() ends exec() in run(), and wait() lets run() unregister and clear the pointer
        // before the fixture is destroyed.
        m_watcherThread.quit();
        m_watcherThread.wait();
    }

    void init()
    {
        // The window is shown and exposed before the host is built around it. The item count is
        // taken before init() so the wait below needs exactly one new registration.
        m_window = std::make_unique<QWindow>();
        m_window->resize(320, 240);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_host = std::make_unique<TrayHost>(m_window.get());
        m_quits = 0;
        m_host->setQuitHandler([this] { ++m_quits; });
        const qsizetype before = m_watcherThread.watcher->items().size();
        QVERIFY(m_host->init());
        QTRY_COMPARE(m_watcherThread.watcher->items().size(), before + 1);
    }

    void cleanup()
    {
        // The host goes first, so the window it was given outlives it.
        m_host.reset();
        m_window.reset();
    }

    void iconMenuAndTooltip()
    {
        QVERIFY(m_host->preventClose());
        QCOMPARE(m_host->trayIcon()->toolTip(), u"Tolami"_s);
        QVERIFY(m_host->trayIcon()->isVisible());

        // The expected path is built from the test's own directory while iconFilePath uses
        // QDir::tempPath; the two agree only because TMPDIR was set in initTestCase. The file must
        // hold exactly the resource's bytes.
        const QString path = m_temp.path() + u"/tolami/tolami-tray.ico"_s;
        QCOMPARE(TrayHost::iconFilePath(), QDir::tempPath() + u"/tolami/tolami-tray.ico"_s);
        QFile icon(path), asset(u":/assets/icon/tolami-tray.ico"_s);
        QVERIFY(icon.open(QIODevice::ReadOnly) && asset.open(QIODevice::ReadOnly));
        QCOMPARE(icon.readAll(), asset.readAll());

        // What the desktop's tray shows as the icon's menu.
        const QList<MenuEntry> entries = menuEntries();
        // In order: the "Aç" item, a separator, then the "Çıkış" item.
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[0].label, u"Aç"_s);
        QCOMPARE(entries[1].type, u"separator"_s);
        QCOMPARE(entries[2].label, u"Çıkış"_s);
    }

    // Appends a marker so the file differs from the resource. A second host's init must leave both
    // the bytes and the modification time unchanged, so an existing file is reused and not
    // rewritten. The file is removed at the end so the altered bytes reach no later test.
    void iconFileIsReused()
    {
        const QString path = TrayHost::iconFilePath();
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("#kept");
        file.close();
        const QByteArray before = [&] {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        const QDateTime modified = QFileInfo(path).lastModified();

        TrayHost second(m_window.get());
        second.setQuitHandler([] {});
        QVERIFY(second.init());
        QFile after(path);
        QVERIFY(after.open(QIODevice::ReadOnly));
        QCOMPARE(after.readAll(), before);
        QCOMPARE(QFileInfo(path).lastModified(), modified);
        QFile::remove(path);
    }

    void windowAndTray_data()
    {
        QTest::addColumn<bool>("shownBefore");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("shownAfter");

        // Each row gives the window's state before the action, the action ("close", "left" or a
        // menu label) and the state expected after it.
        QTest::newRow("close button hides") << true << u"close"_s << false;
        QTest::newRow("left click hides a shown window") << true << u"left"_s << false;
        QTest::newRow("left click brings a hidden window back") << false << u"left"_s << true;
        QTest::newRow("Aç shows a hidden window") << false << u"Aç"_s << true;
        QTest::newRow("Aç keeps a shown window") << true << u"Aç"_s << true;
    }

    void windowAndTray()
    {
        QFETCH(bool, shownBefore);
        QFETCH(QString, action);
        QFETCH(bool, shownAfter);

        // Rows that start hidden close the window first; because preventClose holds, this hides it
        // without ending the program.
        if (!shownBefore) {
            m_window->close();
            QTRY_VERIFY(!m_window->isVisible());
        }
        if (action == u"close")
            m_window->close();
        else if (action == u"left")
            leftClick();
        else
            chooseFromMenu(action);

        QTRY_COMPARE(m_window->isVisible(), shownAfter);
        // A window shown again must also become the focus window, not merely visible.
        if (shownAfter) QTRY_COMPARE(QGuiApplication::focusWindow(), m_window.get());
        // Hidden or shown, the program runs on.
        QCOMPARE(m_quits, 0);
        QVERIFY(m_host->preventClose());
    }

    void quitFromTheMenu()
    {
        // The window is hidden first, so the check at the end shows that quitting does not bring
        // it back.
        m_window->close();
        QTRY_VERIFY(!m_window->isVisible());
        chooseFromMenu(u"Çıkış"_s);
        // The quit handler runs exactly once, and preventClose turns false afterwards.
        QTRY_COMPARE(m_quits, 1);
        QVERIFY(!m_host->preventClose());
        QVERIFY(!m_window->isVisible());
        // The close button no longer hides: it closes.
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // close() returns true here because, with preventClose false, the close is accepted and
        // not turned into a hide.
        QVERIFY(m_window->close());
    }
};

TOLAMI_TEST_MAIN(TrayTest)
#include "tray_test.moc"
