/*
 * Loads the real Main.qml against an app wired to a scripted server and in-memory storage, then
 * checks the startup sequence. The window first shows only the loading state. Once the entry has
 * restored with nothing stored, it shows the onboarding face, and the server receives no request
 * at any point.
 */
#include "app.h"
#include "await.h"
#include "core/engine_setup.h"
#include "scripted_server.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "test_main.h"

#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>

// The whole window as main builds it: the loading indicator first, then the chosen face.
class MainWindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void showsLoadingThenOnboarding()
    {
        ScriptedServer server;
        auto storage = SecureStorage::inMemory();
        QNetworkAccessManager network;
        ApiClient api(server.baseUrl(), *storage, network);
        NuvexApp root(AppConfig::built(), api, *storage);

        QQmlApplicationEngine engine;
        prepareEngine(engine);
        // The root is handed over as an initial property, so Main.qml has its "app" from the first
        // evaluation instead of receiving it after the components are created.
        engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)}});
        engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tolami/app/Main.qml")));
        QCOMPARE(engine.rootObjects().size(), 1);
        auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
        QVERIFY(window);
        QCOMPARE(window->title(), QStringLiteral("Tolami"));
        QVERIFY(QTest::qWaitForWindowExposed(window));

        auto *entryView = window->findChild<QQuickItem *>(QStringLiteral("entryView"));
        QVERIFY(entryView);
        // Before restore() has run, entryView reports loading and has no face item yet.
        QVERIFY(entryView->property("loading").toBool());
        QVERIFY(!entryView->property("face").value<QQuickItem *>());

        // With empty in-memory storage there is no session to resume, so restore settles on the
        // onboarding face.
        test::await(root.entry()->restore());
        QCOMPARE(root.entry()->face(), AppEntry::Face::Onboarding);
        // QTRY spins the event loop, because the QML face item may only appear after bindings
        // react to the new face.
        QTRY_VERIFY(entryView->property("face").value<QQuickItem *>());
        QVERIFY(!entryView->property("loading").toBool());
        // Restoring with nothing stored must not touch the network at all.
        QVERIFY(server.requests().isEmpty());
    }
};

TOLAMI_TEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
