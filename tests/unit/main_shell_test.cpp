/*
 * Tests MainShell: its six tab screens, heartbeat and incoming-call timers, location sharing,
 * notification switch and question, shutdown order, and its window view. Fixture wires a shell to
 * a scripted server, in-memory storage, a UiRecorder and a scripted location. start() is kept
 * separate so a test can store values or set server answers before the shell is built. Most checks
 * count the server's recorded requests by method and path. The window tests load QML through
 * ViewHarness and click real items. init turns the process-wide notification switch back on before
 * each test.
 */
#include "await.h"
#include "config/app_config.h"
#include "core/ui.h"
#include "screens/main_shell.h"
#include "screens/tab_placeholder.h"
#include "screenshot.h"
#include "scripted_location_provider.h"
#include "scripted_server.h"
#include "services/ads_service.h"
#include "services/api_client.h"
#include "services/notifier.h"
#include "services/secure_storage.h"
#include "test_main.h"
#include "ui_recorder.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QNetworkAccessManager>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

using namespace std::chrono_literals;
using test::await;

// Registers optional<QString> for table columns, so a row can tell an absent key (nullopt) from a
// stored empty string.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// A shell over a fresh in-memory store, a scripted server and a scripted position.
struct Fixture {
    ScriptedServer server;
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    std::unique_ptr<ApiClient> api;
    UiRecorder ui;
    ScriptedLocationProvider location;
    // Declared after location so it is built after it and destroyed before it.
    ScopedLocationProvider installed{location};
    int logouts = 0;
    // Last member, so the shell is destroyed before the server, storage, client and recorder it
    // was given.
    std::unique_ptr<MainShell> shell;

    Fixture()
    {
        api = std::make_unique<ApiClient>(server.baseUrl(), *storage, network);
        // By default the profile is an empty object, so every test starts from a working profile
        // read.
        answerProfile(QJsonObject{});
    }
    // Answers GET /v1/profile/me with `data` (or `status` with an error), everything else with {}.
    void answerProfile(const QJsonValue &data, int status = 200)
    {
        // Replaces the server's whole handler. data and status are captured by value so the
        // handler does not depend on the caller's arguments.
        server.setHandler([data, status](const RecordedRequest &r) {
            // Only GET on the profile path gets the given data or error; a PATCH to the same path,
            // as used for sharing, still gets {}.
            if (r.method == "GET" && r.path == QStringLiteral("/v1/profile/me"))
                return status == 200 ? ScriptedAnswer::data(data)
                                     : ScriptedAnswer::error(status, QStringLiteral("Sunucu hatası"));
            return ScriptedAnswer::data(QJsonObject{});
        });
    }
    void start()
    {
        // Each logout request from the shell is counted in logouts; the built config is used
        // unchanged.
        shell = std::make_unique<MainShell>(
            *api, *storage, [this] { ++logouts; }, AppConfig::built(), ui);
    }
    // Both helpers block on the asynchronous storage calls.
    void store(const QString &key, const QString &value) { await(storage->write(key, value)); }
    std::optional<QString> stored(const QString &key) { return await(storage->read(key)); }
    int heartbeats() const
    {
        return int(server.requestsTo("POST", QStringLiteral("/v1/presence/heartbeat")).size());
    }
    int profileReads() const
    {
        return int(server.requestsTo("GET", QStringLiteral("/v1/profile/me")).size());
    }
    QList<RecordedRequest> positionShares() const
    {
        // A PATCH to the profile is how a shared position shows up on the server.
        return server.requestsTo("PATCH", QStringLiteral("/v1/profile/me"));
    }
};

// The visible item whose "text" is `text`, searched through the window's items and popups.
QQuickItem *itemWithText(QQuickItem *root, const QString &text)
{
    // The search is depth-first and returns the first visible match, so hidden copies of a label
    // are passed over.
    if (root->isVisible() && root->property("text").toString() == text) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = itemWithText(child, text)) return found;
    return nullptr;
}

// The dialog the host shows, once it is fully open.
QObject *openDialog(QObject *host)
{
    // Matched by class name with inherits(), which needs no header for the dialog type.
    for (QObject *o : host->findChildren<QObject *>())
        if (o->inherits("QQuickDialog") && o->property("opened").toBool()) return o;
    return nullptr;
}

// Searched through the item tree: Repeater delegates are not QObject children of the view.
QQuickItem *childNamed(QObject *root, const QString &name)
{
    // Anything that is not a QQuickItem ends the search on that branch.
    auto *item = qobject_cast<QQuickItem *>(root);
    if (!item) return nullptr;
    if (item->objectName() == name) return item;
    for (QQuickItem *child : item->childItems())
        if (QQuickItem *found = childNamed(child, name)) return found;
    return nullptr;
}

} // namespace

class MainShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppNotifier::setNotificationsEnabled(true); }

    // The rail is used only when the window is at least 700 wide and wider than it is tall. 699
    // wide falls below the limit, and a square window counts as not landscape.
    void layoutChoice_data()
    {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<bool>("rail");
        QTest::newRow("699 wide") << 699.0 << 500.0 << false;
        QTest::newRow("700 wide") << 700.0 << 500.0 << true;
        QTest::newRow("wide window") << 1100.0 << 760.0 << true;
        QTest::newRow("square") << 800.0 << 800.0 << false;
        QTest::newRow("portrait") << 900.0 << 1200.0 << false;
        QTest::newRow("narrow portrait") << 420.0 << 800.0 << false;
    }
    void layoutChoice()
    {
        QFETCH(qreal, width);
        QFETCH(qreal, height);
        QFETCH(bool, rail);
        // useRail is a static function, so the choice is tested without a shell or a window.
        QCOMPARE(MainShell::useRail(width, height), rail);
    }

    void sixTabScreensLiveAsLongAsTheShell()
    {
        Fixture f;
        f.start();
        const QStringList labels{QStringLiteral("Topluluk"), QStringLiteral("Keşfet"),
                                 QStringLiteral("Harita"),   QStringLiteral("Eşleşmeler"),
                                 QStringLiteral("Mesajlar"), QStringLiteral("Profil")};
        const QStringList icons{QStringLiteral("groups"),      QStringLiteral("explore"),
                                QStringLiteral("map"),         QStringLiteral("favorite"),
                                QStringLiteral("chat_bubble"), QStringLiteral("person")};
        // The shell starts on the first tab.
        QCOMPARE(f.shell->tabIndex(), 0);
        const QVariantList tabs = f.shell->tabs();
        QCOMPARE(tabs.size(), 6);
        // QPointer becomes null when its object is deleted, so the end of the test can check the
        // screens went away with the shell.
        QList<QPointer<QObject>> screens;
        for (int i = 0; i < 6; ++i) {
            const QVariantMap tab = tabs[i].toMap();
            QCOMPARE(tab[QStringLiteral("label")].toString(), labels[i]);
            QCOMPARE(tab[QStringLiteral("selectedIcon")].toString(), icons[i]);
            // The unselected icon is the selected icon's name with "_outline" appended.
            QCOMPARE(tab[QStringLiteral("icon")].toString(), icons[i] + QStringLiteral("_outline"));
            QVERIFY(!tab[QStringLiteral("view")].toUrl().isEmpty());
            QObject *s = f.shell->screen(i);
            QVERIFY(s);
            QCOMPARE(tab[QStringLiteral("screen")].value<QObject *>(), s);
            // Each tab must have its own screen object.
            QVERIFY(!screens.contains(s));
            screens << s;
        }
        // Until a tab's own screen exists, its slot shows the tab's label.
        QCOMPARE(qobject_cast<TabPlaceholder *>(screens[4])->label(), QStringLiteral("Mesajlar"));

        // The spy counts index changes, so a set to the current value must not emit.
        QSignalSpy changed(f.shell.get(), &MainShell::tabIndexChanged);
        // Each index differs from the one before it, starting from 0, so six sets must give
        // exactly six signals.
        for (int index : {3, 1, 5, 0, 4, 2}) {
            f.shell->setTabIndex(index);
            QCOMPARE(f.shell->tabIndex(), index);
            // Switching tabs never replaces a screen: every slot keeps the object it had at start.
            for (int i = 0; i < 6; ++i)
                QCOMPARE(f.shell->screen(i), screens[i].data());
        }
        QCOMPARE(changed.size(), 6);
        // Out-of-range indices are ignored, so the index stays at the last valid value, 2.
        f.shell->setTabIndex(6);
        f.shell->setTabIndex(-1);
        QCOMPARE(f.shell->tabIndex(), 2);

        f.shell.reset();
        for (const auto &s : screens)
            QVERIFY(!s); // released with the shell
    }

    void timers()
    {
        Fixture f;
        f.start();
        const QTimer &beat = f.shell->heartbeatTimer();
        // The heartbeat repeats every 60 seconds and is running as soon as the shell exists.
        QCOMPARE(beat.intervalAsDuration(), 60000ms);
        QVERIFY(!beat.isSingleShot());
        QVERIFY(beat.isActive());
        // The incoming-call check runs every 10 seconds, the first one 10 seconds after start.
        const QTimer &incoming = f.shell->incomingTimer();
        QCOMPARE(incoming.intervalAsDuration(), 10000ms);
        QVERIFY(!incoming.isSingleShot());
        QVERIFY(incoming.isActive());
        QVERIFY(incoming.remainingTime() > 9000);
    }

    // Only the exact text "false" stops the heartbeat; "False", an empty value and an absent key
    // all keep it.
    void heartbeatFollowsShowOnline_data()
    {
        QTest::addColumn<std::optional<QString>>("showOnline");
        QTest::addColumn<bool>("sends");
        QTest::newRow("absent") << std::optional<QString>() << true;
        QTest::newRow("true") << std::optional<QString>(QStringLiteral("true")) << true;
        QTest::newRow("false") << std::optional<QString>(QStringLiteral("false")) << false;
        QTest::newRow("False") << std::optional<QString>(QStringLiteral("False")) << true;
        QTest::newRow("empty") << std::optional<QString>(QString()) << true;
    }
    void heartbeatFollowsShowOnline()
    {
        QFETCH(std::optional<QString>, showOnline);
        QFETCH(bool, sends);
        Fixture f;
        // Stored before start, since the setting is read from storage.
        if (showOnline) f.store(QStringLiteral("show_online"), *showOnline);
        f.start();
        // The first beat goes at once; a tick sends the next.
        await(f.shell->heartbeat());
        if (sends) {
            // Two beats: the one sent when the shell starts and the one awaited here.
            QTRY_COMPARE(f.heartbeats(), 2);
        } else {
            // The wait gives a wrongly sent beat time to arrive before the count is checked.
            QTest::qWait(100);
            QCOMPARE(f.heartbeats(), 0);
        }
    }

    // Each beat rereads show_online from storage, so a change takes effect on the next tick
    // without restarting the shell. Here that gives 0, then 1, then still 1.
    void heartbeatRereadsShowOnlineEachTick()
    {
        Fixture f;
        f.store(QStringLiteral("show_online"), QStringLiteral("false"));
        f.start();
        await(f.shell->heartbeat());
        QCOMPARE(f.heartbeats(), 0);

        f.store(QStringLiteral("show_online"), QStringLiteral("true"));
        await(f.shell->heartbeat());
        QCOMPARE(f.heartbeats(), 1);

        f.store(QStringLiteral("show_online"), QStringLiteral("false"));
        await(f.shell->heartbeat());
        QCOMPARE(f.heartbeats(), 1);
    }

    // Every request fails with 500, yet no notice or dialog appears and the beats keep going.
    void heartbeatFailuresAreSilent()
    {
        Fixture f;
        f.server.setHandler(
            [](const RecordedRequest &) { return ScriptedAnswer::error(500, QStringLiteral("x")); });
        f.start();
        await(f.shell->heartbeat());
        await(f.shell->heartbeat());
        QTRY_COMPARE(f.heartbeats(), 3); // the one at start and two ticks
        QVERIFY(f.ui.notices.isEmpty());
        QVERIFY(f.ui.dialogs.isEmpty());
    }

    // Only a boolean false in showMapLocation hides the position. An absent key, null, the text
    // "false" or data that is not an object all share it. If the profile read fails, no position
    // is asked for; with no position, it is asked for but nothing is sent.
    void shareLocation_data()
    {
        QTest::addColumn<QJsonValue>("profile");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("hasPosition");
        QTest::addColumn<bool>("asksPosition");
        QTest::addColumn<bool>("shares");
        const auto withShow = [](const QJsonValue &v) {
            return QJsonObject{{QStringLiteral("showMapLocation"), v}};
        };

        QTest::newRow("hidden from the map") << QJsonValue(withShow(false)) << 200 << true << false << false;
        QTest::newRow("key absent") << QJsonValue(QJsonObject{}) << 200 << true << true << true;
        QTest::newRow("shown on the map") << QJsonValue(withShow(true)) << 200 << true << true << true;
        QTest::newRow("null") << QJsonValue(withShow(QJsonValue::Null)) << 200 << true << true << true;
        QTest::newRow("text \"false\"")
            << QJsonValue(withShow(QStringLiteral("false"))) << 200 << true << true << true;
        QTest::newRow("data not an object") << QJsonValue(QJsonArray{}) << 200 << true << true << true;
        QTest::newRow("profile request fails") << QJsonValue(QJsonObject{}) << 500 << true << false << false;
        QTest::newRow("no position") << QJsonValue(QJsonObject{}) << 200 << false << true << false;
    }
    void shareLocation()
    {
        QFETCH(QJsonValue, profile);
        QFETCH(int, status);
        QFETCH(bool, hasPosition);
        QFETCH(bool, asksPosition);
        QFETCH(bool, shares);
        Fixture f;
        f.answerProfile(profile, status);
        // Emptying the scripted position makes the provider answer without a fix.
        if (!hasPosition) f.location.position.reset();
        f.start();

        if (shares) {
            // Sharing runs asynchronously after start, so the PATCH is polled for.
            QTRY_COMPARE(f.positionShares().size(), 1);
            // The coordinates are the ones the scripted provider gives by default.
            QCOMPARE(f.positionShares()[0].json(),
                     QJsonValue(QJsonObject{{QStringLiteral("latitude"), 41.0082},
                                            {QStringLiteral("longitude"), 28.9784}}));
        } else {
            // Waits for the profile read and then allows 150 ms, so a late PATCH would still be
            // seen.
            QTRY_COMPARE(f.profileReads(), 1);
            QTest::qWait(150);
            QVERIFY(f.positionShares().isEmpty());
        }
        // The profile is read once per shell, whatever the outcome.
        QCOMPARE(f.profileReads(), 1); // once per shell
        QCOMPARE(f.location.positionRequests.size(), asksPosition ? 1 : 0);
        QVERIFY(f.ui.notices.isEmpty());
    }

    // The shell is destroyed while the 300 ms position answer is pending. The 500 ms wait outlasts
    // that delay, and no PATCH may follow.
    void shareLocationStopsWhenTheShellIsGone()
    {
        Fixture f;
        f.location.positionDelay = 300ms;
        f.start();
        QTRY_COMPARE(f.location.positionRequests.size(), 1);
        f.shell.reset();
        QTest::qWait(500);
        QVERIFY(f.positionShares().isEmpty());
    }

    // Only the exact text "false" turns notifications off; an absent key or any other text leaves
    // them on.
    void notificationSwitchReadAtStart_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("absent") << std::optional<QString>() << true;
        QTest::newRow("true") << std::optional<QString>(QStringLiteral("true")) << true;
        QTest::newRow("false") << std::optional<QString>(QStringLiteral("false")) << false;
        QTest::newRow("other text") << std::optional<QString>(QStringLiteral("no")) << true;
    }
    void notificationSwitchReadAtStart()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(bool, enabled);
        Fixture f;
        if (stored) f.store(QStringLiteral("notifications_enabled"), *stored);
        // The switch is first set to the opposite of the expected value, so the check can only
        // pass if the shell's read at start changed it.
        AppNotifier::setNotificationsEnabled(!enabled);
        f.start();
        QTRY_COMPARE(AppNotifier::notificationsEnabled(), enabled);
    }

    // An empty answer stands for Escape and counts as no.
    void notificationQuestion_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("Aç") << MainShell::promptYes << true;
        QTest::newRow("Şimdi değil") << MainShell::promptNo << false;
        QTest::newRow("Escape") << QString() << false;
    }
    void notificationQuestion()
    {
        QFETCH(QString, answer);
        QFETCH(bool, enabled);
        Fixture f;
        AppNotifier::setNotificationsEnabled(false);
        f.start();
        // Waits for the read at start (no stored value turns the switch on) to finish, so it
        // cannot overwrite the value set next.
        QTRY_VERIFY(AppNotifier::notificationsEnabled()); // the start's read of the switch is done
        AppNotifier::setNotificationsEnabled(!enabled);
        // The recorder gives queued answers to the dialogs it is shown, in order.
        f.ui.dialogAnswers.enqueue(answer);

        await(f.shell->maybePromptNotifications());

        QCOMPARE(f.ui.dialogs.size(), 1);
        const DialogSpec &d = f.ui.dialogs[0];
        QCOMPARE(d.title, QStringLiteral("Bildirimleri aç"));
        QCOMPARE(d.text, QStringLiteral("Yeni eşleşme ve mesajlardan anında haberin olsun. İstediğin zaman "
                                        "Ayarlar’dan kapatabilirsin."));
        // "Not now" comes first and the keys follow the same order as the labels.
        QCOMPARE(d.labels, QStringList({QStringLiteral("Şimdi değil"), QStringLiteral("Aç")}));
        QCOMPARE(d.keys, QStringList({MainShell::promptNo, MainShell::promptYes}));
        // The question cannot be dismissed; an answer must be given.
        QVERIFY(!d.dismissible);

        // The question is marked as done whatever the answer, so it is not asked again.
        QCOMPARE(f.stored(QStringLiteral("notif_prompt_done")), QStringLiteral("true"));
        QCOMPARE(f.stored(QStringLiteral("notifications_enabled")),
                 enabled ? QStringLiteral("true") : QStringLiteral("false"));
        QCOMPARE(AppNotifier::notificationsEnabled(), enabled);
        // The desktop grants the permission, so no notice follows "Aç".
        QVERIFY(f.ui.notices.isEmpty());
    }

    // The question in the real window: a click beside it does nothing; Escape counts as no.
    void notificationQuestionInTheWindow_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("stored");
        QTest::newRow("Aç") << QStringLiteral("Aç") << QStringLiteral("true");
        QTest::newRow("Şimdi değil") << QStringLiteral("Şimdi değil") << QStringLiteral("false");
        QTest::newRow("Escape") << QString() << QStringLiteral("false");
    }
    // A real Ui and a real dialog in a window replace the recorder, so input goes through QML.
    void notificationQuestionInTheWindow()
    {
        QFETCH(QString, action);
        QFETCH(QString, stored);
        Fixture f;
        Ui ui;
        MainShell shell(
            *f.api, *f.storage, [] {}, AppConfig::built(), ui);
        // The host QML gets the Ui through its ui property, which lets the dialog the shell asks
        // for actually appear.
        ViewHarness host(QUrl(QStringLiteral("qrc:/qt/qml/Tolami/app/core/UiHost.qml")),
                         {{QStringLiteral("ui"), QVariant::fromValue(&ui)}}, QSize(800, 600));
        QVERIFY(host.ok());
        QQuickWindow *window = host.window();

        // The question is started but not awaited, because it finishes only when the window gets
        // input.
        auto question = shell.maybePromptNotifications();
        // Keys and clicks only once the dialog has finished opening and the window has the focus.
        QObject *dialog = nullptr;
        // The assignment sits inside QTRY_VERIFY, which polls until a dialog is fully open; the
        // double parentheses mark it as intended.
        QTRY_VERIFY((dialog = openDialog(host.item())));
        QVERIFY(activateWindow(window));
        // The click at (8, 8) falls outside the dialog. After 300 ms the dialog's no button must
        // still be showing and nothing must be stored.
        QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(8, 8));
        QTest::qWait(300);
        QVERIFY(itemWithText(window->contentItem(), QStringLiteral("Şimdi değil")));
        QCOMPARE(f.stored(QStringLiteral("notif_prompt_done")), std::nullopt);

        if (action.isEmpty()) {
            // Escape reaches the dialog only through the focused window.
            QVERIFY(activateWindow(window));
            QTest::keyClick(window, Qt::Key_Escape);
        } else {
            QQuickItem *button = itemWithText(window->contentItem(), action);
            QVERIFY(button);
            // The click goes to the button's centre, mapped to scene coordinates.
            QTest::mouseClick(
                window, Qt::LeftButton, {},
                button->mapToScene(QPointF(button->width() / 2, button->height() / 2)).toPoint());
        }
        await(std::move(question), 10000);
        QCOMPARE(f.stored(QStringLiteral("notif_prompt_done")), QStringLiteral("true"));
        QCOMPARE(f.stored(QStringLiteral("notifications_enabled")), stored);
    }

    // With notif_prompt_done already stored, the question is skipped and the switch is left
    // unwritten.
    void notificationQuestionAskedOnce()
    {
        Fixture f;
        f.store(QStringLiteral("notif_prompt_done"), QStringLiteral("true"));
        f.start();
        await(f.shell->maybePromptNotifications());
        QVERIFY(f.ui.dialogs.isEmpty());
        QCOMPARE(f.stored(QStringLiteral("notifications_enabled")), std::nullopt);

        // After the first frame: the question (now due again) is asked a single time.
        await(f.storage->remove(QStringLiteral("notif_prompt_done")));
        f.ui.dialogAnswers.enqueue(MainShell::promptNo);
        // Calling afterFirstFrame twice must still show the dialog only once.
        f.shell->afterFirstFrame();
        f.shell->afterFirstFrame();
        QTRY_COMPARE(f.stored(QStringLiteral("notif_prompt_done")), QStringLiteral("true"));
        QCOMPARE(f.ui.dialogs.size(), 1);
    }

    // Opening a chat from a notification switches to the messages tab, both when called directly
    // and when it comes from the notifier's click. After shutdown, the call is ignored.
    void openChatFromNotification()
    {
        Fixture f;
        f.start();
        f.shell->setTabIndex(1);
        f.shell->openChatFromNotification(QStringLiteral("c42"), QStringLiteral("Ayşe"));
        QCOMPARE(f.shell->tabIndex(), MainShell::messagesTab);

        // The notifier's click reaches the shell.
        f.shell->setTabIndex(0);
        // The click payload is "msg:", then the chat id, then the name, separated by colons.
        f.shell->notifier()->handleClick(QStringLiteral("msg:c42:Ayşe"));
        // Tab 4 is MainShell::messagesTab.
        QCOMPARE(f.shell->tabIndex(), 4);

        f.shell->setTabIndex(0);
        f.shell->shutdown();
        f.shell->openChatFromNotification(QStringLiteral("c42"), QStringLiteral("Ayşe"));
        QCOMPARE(f.shell->tabIndex(), 0);
    }

    // Only a move into the active state from another state counts as a resume; each resume is
    // considered once, with false, meaning no interstitial is shown.
    void resumedShowsNoInterstitial_data()
    {
        QTest::addColumn<Qt::ApplicationState>("from");
        QTest::addColumn<Qt::ApplicationState>("to");
        QTest::addColumn<bool>("asks");
        QTest::newRow("inactive to active") << Qt::ApplicationInactive << Qt::ApplicationActive << true;
        QTest::newRow("hidden to active") << Qt::ApplicationHidden << Qt::ApplicationActive << true;
        QTest::newRow("suspended to active") << Qt::ApplicationSuspended << Qt::ApplicationActive << true;
        QTest::newRow("active to inactive") << Qt::ApplicationActive << Qt::ApplicationInactive << false;
        QTest::newRow("inactive to hidden") << Qt::ApplicationInactive << Qt::ApplicationHidden << false;
        QTest::newRow("active again") << Qt::ApplicationActive << Qt::ApplicationActive << false;
    }
    void resumedShowsNoInterstitial()
    {
        QFETCH(Qt::ApplicationState, from);
        QFETCH(Qt::ApplicationState, to);
        QFETCH(bool, asks);
        Fixture f;
        f.start();
        // The first state is emitted before the spy exists, so only the second change is counted.
        Q_EMIT qGuiApp->applicationStateChanged(from);
        QSignalSpy considered(f.shell->ads(), &AdsService::interstitialConsidered);
        Q_EMIT qGuiApp->applicationStateChanged(to);
        QCOMPARE(considered.size(), asks ? 1 : 0);
        if (asks) QCOMPARE(considered[0][0].toBool(), false);
        // Timers keep running whatever the state.
        QVERIFY(f.shell->heartbeatTimer().isActive());
        QVERIFY(f.shell->incomingTimer().isActive());
    }

    // shutdown must stop the timers first, then the notifier, and only then release the ad
    // listeners. After that, lifecycle signals are ignored.
    void removalStopsTheBackgroundWorkInOrder()
    {
        Fixture f;
        f.start();
        MainShell &shell = *f.shell;
        QTRY_VERIFY(shell.notifier()->running());
        QTRY_COMPARE(f.heartbeats(), 1);
        shell.ads()->addListener([] {});
        QSignalSpy considered(shell.ads(), &AdsService::interstitialConsidered);

        // When the notifier stops, the timers have stopped and the ads are not yet released.
        bool timersStoppedFirst = false;
        // -1 shows that the handler never ran.
        int listenersAtStop = -1;
        // The handler records the state at the moment the notifier reports it has stopped running.
        connect(shell.notifier(), &AppNotifier::runningChanged, this, [&] {
            timersStoppedFirst = !shell.heartbeatTimer().isActive() && !shell.incomingTimer().isActive();
            listenersAtStop = shell.ads()->listenerCount();
        });
        shell.shutdown();

        QVERIFY(!shell.notifier()->running());
        QVERIFY(timersStoppedFirst);
        // The listener is still registered when the notifier stops and is gone once shutdown
        // returns.
        QCOMPARE(listenersAtStop, 1);
        QCOMPARE(shell.ads()->listenerCount(), 0);
        QVERIFY(!shell.shown());
        // No longer listening to the application's lifecycle.
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
        Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
        QCOMPARE(considered.size(), 0);

        // Destroying a shell that is already shut down sends no further heartbeat.
        const int beats = f.heartbeats();
        f.shell.reset();
        QTest::qWait(50);
        QCOMPARE(f.heartbeats(), beats);
    }

    void viewFollowsTheWindowAndKeepsTabsAlive()
    {
        Fixture f;
        // The question was already answered, so no dialog covers the view.
        f.store(QStringLiteral("notif_prompt_done"), QStringLiteral("true"));
        f.start();
        // Ui::viewFor gives the QML for the shell, which is passed in as the screen property.
        auto harness = std::make_unique<ViewHarness>(
            Ui::viewFor(f.shell.get()),
            QVariantMap{{QStringLiteral("screen"), QVariant::fromValue(f.shell.get())}}, QSize(1100, 760));
        QVERIFY(harness->ok());
        QQuickWindow *window = harness->window();
        QObject *root = harness->item();
        QVERIFY(root);

        // Wide landscape window: the rail, no bottom bar and no banner.
        QQuickItem *rail = childNamed(root, QStringLiteral("rail"));
        QQuickItem *bottomBar = childNamed(root, QStringLiteral("bottomBar"));
        QVERIFY(rail && bottomBar);
        QVERIFY(rail->isVisible());
        QVERIFY(!bottomBar->isVisible());
        // In rail mode there is no banner, so nothing listens to the ads.
        QCOMPARE(f.shell->ads()->listenerCount(), 0);

        QList<QQuickItem *> tabItems;
        for (int i = 0; i < 6; ++i) {
            auto *slot = childNamed(root, QStringLiteral("tabSlot%1").arg(i));
            QVERIFY(slot);
            // Each slot's item shows the same screen object the shell holds for that tab.
            auto *item = slot->property("item").value<QQuickItem *>();
            QVERIFY(item);
            QCOMPARE(item->property("screen").value<QObject *>(), f.shell->screen(i));
            // Only the current tab's slot is visible; the others are hidden but kept.
            QCOMPARE(slot->isVisible(), i == 0);
            tabItems << item;
        }

        // Choosing a destination on the rail switches the tab; no view is made anew.
        auto *destination = childNamed(rail, QStringLiteral("railDestination3"));
        QVERIFY(destination);
        // The click lands 20 px below the destination's top, centred across its width.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          destination->mapToScene(QPointF(destination->width() / 2, 20)).toPoint());
        QCOMPARE(f.shell->tabIndex(), 3);
        for (int i = 0; i < 6; ++i) {
            auto *slot = childNamed(root, QStringLiteral("tabSlot%1").arg(i));
            // The same items remain after the switch, so no view was rebuilt.
            QCOMPARE(slot->property("item").value<QQuickItem *>(), tabItems[i]);
            QCOMPARE(slot->isVisible(), i == 3);
        }

        // Content at most 960 wide, centred in the space right of the rail and its divider.
        window->resize(1500, 800);
        QTRY_COMPARE(window->width(), 1500);
        auto *content = childNamed(root, QStringLiteral("contentArea"));
        auto *slot3 = childNamed(root, QStringLiteral("tabSlot3"));
        QTRY_COMPARE(slot3->width(), 960.0);
        // One pixel to the right of the rail, for the divider.
        QCOMPARE(content->x(), rail->width() + 1);
        // A 0.5 tolerance allows for snapping the centred x to a pixel.
        QVERIFY(qAbs(slot3->x() - (content->width() - 960) / 2) <= 0.5); // centred, snapped to pixels

        // Portrait: the bottom bar at the bottom edge, the banner above it taking no space.
        window->resize(600, 900);
        QTRY_VERIFY(bottomBar->isVisible());
        QVERIFY(!rail->isVisible());
        // The bottom-bar layout brings a banner, which registers one ad listener.
        QCOMPARE(f.shell->ads()->listenerCount(), 1);
        // The bar's bottom edge sits at the window's bottom edge, 900.
        QCOMPARE(bottomBar->mapToScene(QPointF(0, bottomBar->height())).y(), 900.0);
        // Only the bar's height is taken from the content, so the banner takes no space.
        QCOMPARE(content->height(), 900 - bottomBar->height());
        QCOMPARE(slot3->width(), 600.0);
        QCOMPARE(slot3->property("item").value<QQuickItem *>(), tabItems[3]);

        // Back to the rail: the banner goes, and a new one comes with the bottom bar.
        window->resize(1100, 760);
        QTRY_VERIFY(rail->isVisible());
        QCOMPARE(f.shell->ads()->listenerCount(), 0);
        // 699 wide is one below the rail limit, so the bottom bar and a fresh banner return.
        window->resize(699, 500);
        QTRY_VERIFY(bottomBar->isVisible());
        QCOMPARE(f.shell->ads()->listenerCount(), 1);

        // The after-first-frame work ran from the view (the question was answered before).
        QTRY_COMPARE(f.stored(QStringLiteral("update_check_date")).has_value(), true);

        // The face goes away before its view, as when AppEntry changes face.
        f.shell.reset();
        // The short wait lets queued events run while the view still exists, before the view
        // itself is destroyed.
        QTest::qWait(50);
        harness.reset();
    }
};

TOLAMI_TEST_MAIN(MainShellTest)
#include "main_shell_test.moc"
