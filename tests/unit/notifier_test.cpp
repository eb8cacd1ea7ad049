// The new-activity notifier: what a sequence of checks notifies (baseline, changes, the open
// chat, own messages, unread counts, the switch), the poll loop's timing, clicks, and the
// freedesktop backend against a notification server on the private session bus.

#include "await.h"
#include "platform/desktop_notifications.h"
#include "platform/freedesktop_notifications.h"
#include "platform/window_control.h"
#include "scripted_server.h"
#include "services/api_client.h"
#include "services/notifier.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "test_main.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace {

// One recorded show() call. describe() joins title, body and payload with '|' and writes "-" for
// an absent payload, the same form the expected strings in the test rows use.
struct Shown {
    qint64 id;
    QString title;
    QString body;
    std::optional<QString> payload;

    QString describe() const { return title + u'|' + body + u'|' + payload.value_or(u"-"_s); }
};

// Records what the notifier shows; can refuse to start.
class RecordingNotifications : public DesktopNotifications {
public:
    QList<Shown> shown;
    bool failInitialize = false;
    int initializations = 0;
    Identity identity;

    // The call is counted and the identity kept before the possible throw, so tests can see that a
    // refused start was still attempted with the right identity.
    QCoro::Task<> initialize(Identity id) override
    {
        ++initializations;
        identity = id;
        if (failInitialize) throw std::runtime_error("no notification service");
        co_return;
    }
    // Only records the call; nothing reaches the desktop.
    QCoro::Task<> show(qint64 id, QString title, QString body, std::optional<QString> payload) override
    {
        shown.append({id, title, body, payload});
        co_return;
    }
    QStringList described() const
    {
        QStringList out;
        for (const Shown &s : shown)
            out.append(s.describe());
        return out;
    }
};

// Builds a conversation with "me" and one other member. When the sender is "me", the other member
// falls back to id "u2" so that "me" never appears twice. The default unread count of 1 makes the
// conversation count as unread.
QJsonObject conversation(const QString &id, const QString &body, const QString &sender = u"u2"_s,
                         int unread = 1, const QString &name = u"Ayşe"_s)
{
    return QJsonObject{
        {u"id"_s, id},
        {u"members"_s,
         QJsonArray{QJsonObject{{u"id"_s, u"me"_s}, {u"displayName"_s, u"Ben"_s}},
                    QJsonObject{{u"id"_s, sender == u"me" ? u"u2"_s : sender}, {u"displayName"_s, name}}}},
        {u"lastMessage"_s, QJsonObject{{u"body"_s, body}, {u"senderId"_s, sender}}},
        {u"unreadCount"_s, unread},
    };
}

// One check: the match count, the conversation list, the chat open on screen, and what it
// must show ("title|body|payload").
QJsonObject round(int matches, QJsonArray conversations, QStringList expected, const QString &open = {})
{
    // An empty expected list means this round must show nothing.
    QJsonObject r{{u"matches"_s, matches},
                  {u"conversations"_s, conversations},
                  {u"expect"_s, QJsonArray::fromStringList(expected)}};
    // The key is added only for a real id; checks() reads a missing key as an empty string and
    // turns that into no open conversation.
    if (!open.isEmpty()) r.insert(u"open"_s, open);
    return r;
}

// The expected described form of the new-match notice; it has no payload, hence the trailing "-".
const QString matchNotice = u"Yeni eşleşmen var|Keşfette karşılıklı ilgi oluştu. Sohbete başla.|-"_s;

// A notification server on its own connection to the session bus.
class NotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    struct Call {
        QString appName;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
    };
    QList<Call> calls;
    // By default the server advertises actions and plain bodies; the markup row adds "body-markup"
    // to see whether the backend escapes the body.
    QStringList capabilities{u"actions"_s, u"body"_s};
    // Ids are handed out in order from 100, so in the desktop test the match notice gets 100 and
    // the message gets 101.
    uint nextId = 100;

public Q_SLOTS:
    // Records each notification and returns the next id; the replace id, hints and timeout are
    // ignored.
    uint Notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout)
    {
        Q_UNUSED(replacesId);
        Q_UNUSED(hints);
        Q_UNUSED(timeout);
        calls.append({appName, icon, summary, body, actions});
        return nextId++;
    }
    QStringList GetCapabilities() { return capabilities; }
    // Answers a close request by emitting NotificationClosed with reason 3.
    void CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString &action);
    void NotificationClosed(uint id, uint reason);
};

} // namespace

class NotifierTest : public QObject {
    Q_OBJECT

private:
    ScriptedServer *m_server = nullptr;
    std::unique_ptr<SecureStorage> m_storage;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<ApiClient> m_api;
    // What the scripted server answers for the two lists.
    int m_matches = 0;
    QJsonArray m_conversations;
    int m_conversationsStatus = 200;
    // Each call of the notifier's open-chat callback, as (conversation id, name).
    QList<std::pair<QString, QString>> m_opened;

    // The handler reads the member fields on every request, so a test can change m_matches,
    // m_conversations or the status between checks without installing a new handler. For example,
    // m_matches = 2 serves matches with ids m0 and m1. Only the conversation list can fail; the
    // match list always answers with data, and any other path gets a 404.
    void serve()
    {
        m_server->setHandler([this](const RecordedRequest &r) {
            QJsonArray matches;
            for (int i = 0; i < m_matches; ++i)
                matches.append(QJsonObject{{u"id"_s, u"m%1"_s.arg(i)}});
            if (r.path == u"/v1/matches") return ScriptedAnswer::data(matches);
            if (r.path == u"/v1/messages/conversations") {
                if (m_conversationsStatus != 200)
                    return ScriptedAnswer::error(m_conversationsStatus, u"hata"_s);
                return ScriptedAnswer::data(m_conversations);
            }
            return ScriptedAnswer::error(404, u"yok"_s);
        });
    }

    // Each notifier built here records chat-open requests into m_opened instead of opening
    // anything.
    std::unique_ptr<AppNotifier> notifier(DesktopNotifications &backend)
    {
        return std::make_unique<AppNotifier>(*m_api, backend, [this](QString id, QString name) {
            m_opened.append({id, name});
        });
    }

private Q_SLOTS:
    // Session is a shared singleton, so it is cleared and given user id "me", which is the id
    // conversation() uses for the local member. Notifications are switched back on because one
    // test turns that static setting off.
    void init()
    {
        m_server = new ScriptedServer(this);
        serve();
        m_storage = SecureStorage::inMemory();
        m_network = new QNetworkAccessManager(this);
        m_api = std::make_unique<ApiClient>(m_server->baseUrl(), *m_storage, *m_network);
        m_matches = 0;
        m_conversations = {};
        m_conversationsStatus = 200;
        m_opened.clear();
        Session::instance().clear();
        Session::instance().setUserId(u"me"_s);
        AppNotifier::setNotificationsEnabled(true);
    }

    void cleanup()
    {
        // The client was built on references to the network manager and storage, so it is
        // destroyed before the objects it refers to.
        m_api.reset();
        delete m_network;
        delete m_server;
        Session::instance().clear();
        AppNotifier::setNotificationsEnabled(true);
    }

    void checks_data()
    {
        // Each row is a sequence of checks run on one notifier; the first round only sets the
        // baseline.
        QTest::addColumn<QJsonArray>("rounds");
        const QString ayse = u"Ayşe|%1|msg:c1:Ayşe"_s;

        QTest::newRow("what exists at start never notifies") << QJsonArray{
            round(2, {conversation(u"c1"_s, u"Selam"_s)}, {}),
            round(2, {conversation(u"c1"_s, u"Selam"_s)}, {}),
        };
        QTest::newRow("more matches notify once, fewer never") << QJsonArray{
            round(2, {}, {}),
            round(5, {}, {matchNotice}),
            round(4, {}, {}),
            round(5, {}, {matchNotice}),
        };
        // c1 first shows up in the second round and is only recorded; the change in the third
        // round is what notifies.
        QTest::newRow("a conversation new after start is only recorded at first") << QJsonArray{
            round(0, {}, {}),
            round(0, {conversation(u"c1"_s, u"Merhaba"_s)}, {}),
            round(0, {conversation(u"c1"_s, u"Nasılsın?"_s)}, {ayse.arg(u"Nasılsın?"_s)}),
        };
        // The third round keeps the same body and only raises the unread count, which shows that a
        // change is judged by the body text.
        QTest::newRow("the same text twice notifies once") << QJsonArray{
            round(0, {conversation(u"c1"_s, u"Selam"_s)}, {}),
            round(0, {conversation(u"c1"_s, u"Tamam"_s)}, {ayse.arg(u"Tamam"_s)}),
            round(0, {conversation(u"c1"_s, u"Tamam"_s, u"u2"_s, 2)}, {}),
        };
        QTest::newRow("an edited last message notifies again") << QJsonArray{
            round(0, {conversation(u"c1"_s, u"Yarın 5te"_s)}, {}),
            round(0, {conversation(u"c1"_s, u"Yarın 6da"_s)}, {ayse.arg(u"Yarın 6da"_s)}),
        };
        // While c1 is open, its new body is stored silently; in the third round c1 is no longer
        // open, but the body is unchanged, so nothing is shown.
        QTest::newRow("the open chat is silent but recorded") << QJsonArray{
            round(0, {conversation(u"c1"_s, u"Selam"_s)}, {}),
            round(0, {conversation(u"c1"_s, u"Geliyorum"_s)}, {}, u"c1"_s),
            round(0, {conversation(u"c1"_s, u"Geliyorum"_s)}, {}),
        };
        // c1's new message comes from "me" and c2 has zero unread, so neither body change
        // notifies.
        QTest::newRow("own messages and read conversations are silent") << QJsonArray{
            round(0, {conversation(u"c1"_s, u"a"_s), conversation(u"c2"_s, u"b"_s, u"u3"_s, 0, u"Deniz"_s)},
                  {}),
            round(
                0,
                {conversation(u"c1"_s, u"benden"_s, u"me"_s), conversation(u"c2"_s, u"okundu"_s, u"u3"_s, 0)},
                {}),
        };
        // The match notice comes first, then the conversations in the order the server lists them.
        QTest::newRow("each changed conversation notifies, in order") << QJsonArray{
            round(0, {conversation(u"c1"_s, u"a"_s), conversation(u"c2"_s, u"b"_s, u"u3"_s, 1, u"Deniz"_s)},
                  {}),
            round(1, {conversation(u"c1"_s, u"a2"_s), conversation(u"c2"_s, u"b2"_s, u"u3"_s, 1, u"Deniz"_s)},
                  {matchNotice, ayse.arg(u"a2"_s), u"Deniz|b2|msg:c2:Deniz"_s}),
        };
        // An unread count of 0.9 counts as 0, so the changed body is treated as read and shows
        // nothing.
        QTest::newRow("fractional unread counts are truncated") << QJsonArray{
            round(0, {conversation(u"c1"_s, u"a"_s)}, {}),
            round(0,
                  {QJsonObject{{u"id"_s, u"c1"_s},
                               {u"title"_s, u"Grup"_s},
                               {u"lastMessage"_s, QJsonObject{{u"body"_s, u"b"_s}, {u"senderId"_s, u"u2"_s}}},
                               {u"unreadCount"_s, 0.9}}},
                  {}),
        };
    }

    // Each round sets what the server answers and which chat is open, clears the recorded shows
    // and runs one check. So each comparison covers that round alone. lastMatchCount must follow
    // the served count even when it falls, as in the 5-then-4 row.
    void checks()
    {
        QFETCH(QJsonArray, rounds);
        RecordingNotifications backend;
        auto n = notifier(backend);
        for (const QJsonValue &value : rounds) {
            const QJsonObject r = value.toObject();
            m_matches = r.value(u"matches").toInt();
            m_conversations = r.value(u"conversations").toArray();
            const QString open = r.value(u"open").toString();
            Session::instance().setOpenConversationId(open.isEmpty() ? std::nullopt : std::optional(open));
            backend.shown.clear();
            test::await(n->check());
            QStringList expected;
            for (const QJsonValue &e : r.value(u"expect").toArray())
                expected.append(e.toString());
            QCOMPARE(backend.described(), expected);
            QCOMPARE(n->lastMatchCount(), m_matches);
        }
        QVERIFY(m_server->clean());
    }

    // A notification id is the epoch second when it was shown, so it must lie between clock
    // readings taken before and after the two shows.
    void notificationIdIsTheSecondOfShowing()
    {
        RecordingNotifications backend;
        auto n = notifier(backend);
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        test::await(n->show(u"a"_s, u"b"_s, std::nullopt));
        test::await(n->show(u"c"_s, u"d"_s, u"msg:x:y"_s));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        QCOMPARE(backend.shown.size(), 2);
        for (const Shown &s : backend.shown)
            QVERIFY(s.id >= before && s.id <= after);
    }

    // While switched off, the second check still moves the baseline to 2 matches and body "b".
    // After switching back on, the third check finds no change, so nothing surfaces.
    void switchedOffKeepsTheBaselineMoving()
    {
        RecordingNotifications backend;
        auto n = notifier(backend);
        m_matches = 1;
        m_conversations = {conversation(u"c1"_s, u"a"_s)};
        test::await(n->check());
        AppNotifier::setNotificationsEnabled(false);
        m_matches = 2;
        m_conversations = {conversation(u"c1"_s, u"b"_s)};
        test::await(n->check());
        QVERIFY(backend.shown.isEmpty());
        // Switching back on does not bring back what happened while off.
        AppNotifier::setNotificationsEnabled(true);
        test::await(n->check());
        QVERIFY(backend.shown.isEmpty());
        QCOMPARE(n->lastBodies().value(u"c1"_s), u"b"_s);
    }

    void failures_data()
    {
        // In every row the first check sets the baseline to 1 match with c1 "a" and c2 "b". The
        // second check raises the matches to 2, serves the row's list with its status, and must
        // throw.
        QTest::addColumn<QJsonArray>("second");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("c1Body");
        QTest::addColumn<QString>("c2Body");

        // With a 500 for the conversations, the match notice is still shown and the count of 2
        // kept, while both bodies stay at their baseline.
        QTest::newRow("a failing list keeps the match count, not the bodies")
            << QJsonArray{conversation(u"c1"_s, u"x"_s)} << 500 << QStringList{matchNotice} << u"a"_s
            << u"b"_s;
        // c1 is handled and notified with "x" first. The string lastMessage of c2 then makes the
        // check throw, so c3 is never reached and c2 keeps "b".
        QTest::newRow("a malformed last message ends the check there")
            << QJsonArray{conversation(u"c1"_s, u"x"_s),
                          QJsonObject{{u"id"_s, u"c2"_s}, {u"lastMessage"_s, u"metin"_s}},
                          conversation(u"c3"_s, u"z"_s)}
            << 200 << QStringList{matchNotice, u"Ayşe|x|msg:c1:Ayşe"_s} << u"x"_s << u"b"_s;
        // c1 ends with body "x" but shows nothing, which means the body is stored before the
        // members are read and the check fails there.
        QTest::newRow("malformed members end the check at that conversation")
            << QJsonArray{QJsonObject{{u"id"_s, u"c1"_s},
                                      {u"members"_s, u"Ayşe"_s},
                                      {u"lastMessage"_s, QJsonObject{{u"body"_s, u"x"_s}}},
                                      {u"unreadCount"_s, 1}},
                          conversation(u"c2"_s, u"y"_s)}
            << 200 << QStringList{matchNotice} << u"x"_s << u"b"_s;
    }

    void failures()
    {
        QFETCH(QJsonArray, second);
        QFETCH(int, status);
        QFETCH(QStringList, shown);
        QFETCH(QString, c1Body);
        QFETCH(QString, c2Body);

        RecordingNotifications backend;
        auto n = notifier(backend);
        m_matches = 1;
        m_conversations = {conversation(u"c1"_s, u"a"_s), conversation(u"c2"_s, u"b"_s)};
        test::await(n->check());

        m_matches = 2;
        m_conversations = second;
        m_conversationsStatus = status;
        bool failed = false;
        try {
            test::await(n->check());
        } catch (...) {
            failed = true;
        }
        // The failure has to come out of check() as an exception.
        QVERIFY(failed);
        QCOMPARE(backend.described(), shown);
        QCOMPARE(n->lastMatchCount(), 2);
        QCOMPARE(n->lastBodies().value(u"c1"_s), c1Body);
        QCOMPARE(n->lastBodies().value(u"c2"_s), c2Body);
    }

    void otherName_data()
    {
        QTest::addColumn<QJsonObject>("conversation");
        QTest::addColumn<QString>("name");
        // A member with the given id and display name, either of which may be a non-string value.
        auto member = [](const QJsonValue &id, const QJsonValue &name) {
            return QJsonObject{{u"id"_s, id}, {u"displayName"_s, name}};
        };

        QTest::newRow("the other member")
            << QJsonObject{{u"members"_s, QJsonArray{member(u"me"_s, u"Ben"_s), member(u"u2"_s, u"Ayşe"_s)}}}
            << u"Ayşe"_s;
        // A null id and an empty name are both skipped, while the numeric id 7 still counts, so
        // "Deniz" wins over the title.
        QTest::newRow("members without id or name are skipped")
            << QJsonObject{{u"members"_s, QJsonArray{member(QJsonValue::Null, u"Hayalet"_s),
                                                     member(u"u2"_s, u""_s), member(7, u"Deniz"_s)}},
                           {u"title"_s, u"Grup"_s}}
            << u"Deniz"_s;
        // When the only member is the session user, the title is used; with no usable title, the
        // name falls back to "Tolami".
        QTest::newRow("only me: the title")
            << QJsonObject{{u"members"_s, QJsonArray{member(u"me"_s, u"Ben"_s)}}, {u"title"_s, u"Grup"_s}}
            << u"Grup"_s;
        QTest::newRow("no members, no title") << QJsonObject{{u"members"_s, QJsonValue::Null}} << u"Tolami"_s;
        QTest::newRow("empty title") << QJsonObject{{u"title"_s, u""_s}} << u"Tolami"_s;
    }

    void otherName()
    {
        QFETCH(QJsonObject, conversation);
        QFETCH(QString, name);
        QCOMPARE(AppNotifier::otherName(conversation), name);
    }

    void clicks_data()
    {
        // A message payload reads "msg:<id>:<name>". Only the first two colons split it, so
        // "msg:abc:Ali:Veli" opens abc as "Ali:Veli". Fewer parts or another prefix open nothing.
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");

        QTest::newRow("message") << u"msg:c42:Ayşe"_s << u"c42"_s << u"Ayşe"_s;
        QTest::newRow("a name with colons survives") << u"msg:abc:Ali:Veli"_s << u"abc"_s << u"Ali:Veli"_s;
        QTest::newRow("two parts do nothing") << u"msg:abc"_s << QString() << QString();
        QTest::newRow("another kind does nothing") << u"match:abc:Ali"_s << QString() << QString();
        QTest::newRow("no payload does nothing") << QString() << QString() << QString();
    }

    void clicks()
    {
        QFETCH(QString, payload);
        QFETCH(QString, id);
        QFETCH(QString, name);

        QWindow window;
        window.resize(200, 200);
        window_control::setMainWindow(&window);
        RecordingNotifications backend;
        auto n = notifier(backend);
        // The click is emitted straight on the backend's clicked signal, the same path a real
        // backend click takes into the notifier.
        Q_EMIT backend.clicked(payload);
        // Every click brings the window back from the tray.
        QVERIFY(window.isVisible());
        if (id.isEmpty()) {
            QVERIFY(m_opened.isEmpty());
        } else {
            QCOMPARE(m_opened.size(), 1);
            QCOMPARE(m_opened.first().first, id);
            QCOMPARE(m_opened.first().second, name);
        }
        // The window lives on this stack frame, so the global pointer is cleared before the window
        // is destroyed.
        window_control::setMainWindow(nullptr);
    }

    void pollTimer()
    {
        RecordingNotifications backend;
        auto n = notifier(backend);
        // By default the notifier waits 30 s between checks on a single-shot timer that is armed
        // again for each wait.
        QCOMPARE(n->pollTimer().interval(), 30000);
        QVERIFY(n->pollTimer().isSingleShot());
    }

    void startWaitsBeforeTheFirstCheck()
    {
        RecordingNotifications backend;
        auto n = notifier(backend);
        n->start();
        QVERIFY(n->running());
        // start() initialises the backend exactly once, with the app name, the model id and a
        // non-empty activator GUID.
        QCOMPARE(backend.initializations, 1);
        QCOMPARE(backend.identity.appName, u"Tolami"_s);
        QCOMPARE(backend.identity.appUserModelId, u"com.nuvex.client"_s);
        QVERIFY(!backend.identity.activatorGuid.isEmpty());
        QVERIFY(n->pollTimer().isActive());
        // A remaining time above 29 s shows the timer was only just armed. The first check waits a
        // full interval, so no request arrives in the next 200 ms.
        QVERIFY(n->pollTimer().remainingTime() > 29000);
        QTest::qWait(200);
        QVERIFY(m_server->requests().isEmpty());
        n->stop();
    }

    void loopRunsOneCheckPerWaitAndEndsAfterStop()
    {
        RecordingNotifications backend;
        auto n = notifier(backend);
        n->setPollIntervalForTesting(std::chrono::milliseconds(150));
        QSignalSpy checks(n.get(), &AppNotifier::checkFinished);
        n->start();
        n->start(); // a second start while running adds no loop
        QTRY_COMPARE(checks.size(), 2);
        // Every check makes two requests, one for matches and one for conversations, so 2 checks
        // give 4 requests and 3 give 6. The single initialisation shows the second start() added
        // nothing.
        QCOMPARE(m_server->requests().size(), 4);
        QCOMPARE(backend.initializations, 1);

        // Stopped during a wait: that one check still runs, then the loop ends.
        QVERIFY(n->pollTimer().isActive());
        n->stop();
        // The stop came during a wait, so that pending check still runs as the third. No more
        // follow in the next 500 ms.
        QTRY_COMPARE(checks.size(), 3);
        QTest::qWait(500);
        QCOMPARE(checks.size(), 3);
        QCOMPARE(m_server->requests().size(), 6);
        QVERIFY(!n->running());
        QVERIFY(!n->pollTimer().isActive());

        // A failing check is ignored and the loop goes on.
        m_conversationsStatus = 500;
        n->start();
        // Each failing check still emits checkFinished, which lets the count reach 5 while the
        // loop keeps running.
        QTRY_COMPARE(checks.size(), 5);
        QVERIFY(n->running());
        n->stop();
    }

    void failingStartLeavesItStopped()
    {
        RecordingNotifications backend;
        backend.failInitialize = true;
        auto n = notifier(backend);
        n->setPollIntervalForTesting(std::chrono::milliseconds(50));
        n->start();
        // When the backend refuses to start, the notifier ends up not running and never polls the
        // server. ensurePermission() still answers true.
        QTRY_VERIFY(!n->running());
        QTest::qWait(200);
        QVERIFY(m_server->requests().isEmpty());
        QVERIFY(test::await(n->ensurePermission()));
    }

    void destroyedWhileWaiting()
    {
        RecordingNotifications backend;
        auto n = notifier(backend);
        n->setPollIntervalForTesting(std::chrono::milliseconds(100));
        n->start();
        // Destroying the notifier while its 100 ms wait is pending must not let a check run
        // afterwards.
        n.reset();
        QTest::qWait(300);
        QVERIFY(m_server->requests().isEmpty());
    }

    // The freedesktop backend with the notifier, against a notification server on the bus.
    void desktopNotificationAndClick_data()
    {
        // The body sent depends on the server's capabilities; with body-markup, the <, & and >
        // characters in the body arrive as entities.
        QTest::addColumn<bool>("markup");
        QTest::addColumn<QString>("shownBody");
        QTest::newRow("plain server") << false << u"Fiyat <5 & 6>"_s;
        QTest::newRow("server with body markup") << true << u"Fiyat &lt;5 &amp; 6&gt;"_s;
    }

    void desktopNotificationAndClick()
    {
        QFETCH(bool, markup);
        QFETCH(QString, shownBody);

        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs the private session bus (scripts/session)");
        // The server uses its own named connection, so it owns the service name apart from the
        // connection the backend talks on. The scope guard unregisters and disconnects even if a
        // QVERIFY returns early.
        QDBusConnection serverBus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"notification-server"_s);
        NotificationServer server;
        if (markup) server.capabilities.append(u"body-markup"_s);
        QVERIFY(
            serverBus.registerObject(u"/org/freedesktop/Notifications"_s, &server,
                                     QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals));
        QVERIFY(serverBus.registerService(u"org.freedesktop.Notifications"_s));
        const auto unregister = qScopeGuard([&] {
            serverBus.unregisterService(u"org.freedesktop.Notifications"_s);
            serverBus.unregisterObject(u"/org/freedesktop/Notifications"_s);
            QDBusConnection::disconnectFromBus(u"notification-server"_s);
        });

        QWindow window;
        window.resize(200, 200);
        window_control::setMainWindow(&window);
        const auto forget = qScopeGuard([] { window_control::setMainWindow(nullptr); });

        FreedesktopNotifications backend(QDBusConnection::sessionBus());
        auto n = notifier(backend);
        n->start(); // initialises the backend; the first check is 30 s away
        QTRY_VERIFY(n->running());

        m_matches = 0;
        m_conversations = {conversation(u"c1"_s, u"Selam"_s)};
        // The first check is the baseline. The second adds a match and changes c1's body, giving
        // two Notify calls: id 100 for the match, 101 for the message.
        test::await(n->check());
        m_matches = 1;
        m_conversations = {conversation(u"c1"_s, u"Fiyat <5 & 6>"_s)};
        test::await(n->check());
        n->stop();

        // D-Bus calls are asynchronous, so this waits until the server has received both.
        QTRY_COMPARE(server.calls.size(), 2);
        QCOMPARE(server.calls[0].summary, u"Yeni eşleşmen var"_s);
        const NotificationServer::Call &message = server.calls[1];
        QCOMPARE(message.appName, u"Tolami"_s);
        QCOMPARE(message.icon, QString());
        QCOMPARE(message.summary, u"Ayşe"_s);
        QCOMPARE(message.body, shownBody);
        // Actions come as key and label pairs; the single "default" action makes a list of two.
        QVERIFY(message.actions.size() == 2 && message.actions.first() == u"default");
        // The backend tracks both notifications it has shown as open.
        QCOMPARE(backend.openCount(), 2);

        // Signals from anyone but the service's owner, other actions and unknown ids are ignored.
        QDBusConnection stranger = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"stranger"_s);
        // A signal with the right path, interface and a real id, but sent from another connection
        // and not from the service's owner.
        QDBusMessage forged = QDBusMessage::createSignal(
            u"/org/freedesktop/Notifications"_s, u"org.freedesktop.Notifications"_s, u"ActionInvoked"_s);
        forged << uint(101) << u"default"_s;
        QVERIFY(stranger.send(forged));
        Q_EMIT server.ActionInvoked(101, u"other"_s);
        Q_EMIT server.ActionInvoked(999, u"default"_s);
        QTest::qWait(300);
        QDBusConnection::disconnectFromBus(u"stranger"_s);
        QVERIFY(m_opened.isEmpty());
        // None of the three signals counted as a click, so no chat was opened and the window
        // stayed hidden.
        QVERIFY(!window.isVisible());

        // A click on the message notification opens its chat and brings the window back.
        Q_EMIT server.ActionInvoked(101, u"default"_s);
        QTRY_COMPARE(m_opened.size(), 1);
        QCOMPARE(m_opened.first(), std::make_pair(u"c1"_s, u"Ayşe"_s));
        QVERIFY(window.isVisible());
        // Once notification 101 has been clicked, it is no longer tracked as open.
        QCOMPARE(backend.openCount(), 1);

        // The match notification closed by the user is forgotten; a click on it then does nothing.
        Q_EMIT server.NotificationClosed(100, 2);
        QTRY_COMPARE(backend.openCount(), 0);
        Q_EMIT server.ActionInvoked(100, u"default"_s);
        QTest::qWait(200);
        QCOMPARE(m_opened.size(), 1);
    }
};

TOLAMI_TEST_MAIN(NotifierTest)
#include "notifier_test.moc"
