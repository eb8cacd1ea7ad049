/*
 * Checks the ads service as built here, where init and interstitial requests change no state but
 * still emit interstitialConsidered. It also checks the listener list, including a listener that
 * removes itself while being called and release() dropping all of them, and checks that the
 * AdBanner QML item has zero size, adds one listener through its AdBannerHook and removes it when
 * destroyed, even after the service was released first.
 */
#include "config/app_config.h"
#include "screenshot.h"
#include "services/ads_service.h"
#include "test_main.h"
#include "widgets/ad_banner.h"

#include <QQuickItem>
#include <QSignalSpy>

namespace {
const QUrl bannerUrl(QStringLiteral("qrc:/qt/qml/Tolami/app/widgets/AdBanner.qml"));
}

class AdsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void desktopOperationsHaveNoEffect()
    {
        AdsService ads(AppConfig::built());
        QSignalSpy considered(&ads, &AdsService::interstitialConsidered);
        int announced = 0;
        ads.addListener([&] { ++announced; });

        ads.init();
        ads.maybeShowInterstitial();
        ads.maybeShowInterstitial();

        QCOMPARE(considered.size(), 2);
        // Only the first emission's argument is checked: it is false, meaning no interstitial was
        // shown.
        QCOMPARE(considered[0][0].toBool(), false);
        QCOMPARE(announced, 0);
        QVERIFY(!ads.initialized());
        QVERIFY(!ads.interstitialLoaded());
        QCOMPARE(ads.lastInterstitialShown().toSecsSinceEpoch(), 0);
        QCOMPARE(&ads.config(), &AppConfig::built());
    }

    void listenersAreCalledUntilRemovedOrReleased()
    {
        AdsService ads(AppConfig::built());
        QStringList calls;
        const int a = ads.addListener([&] { calls << QStringLiteral("a"); });
        // b is declared before the lambda captures it by reference, so the lambda sees the id
        // assigned from addListener's return value when it runs.
        int b = 0;
        // A listener may remove itself while being called.
        b = ads.addListener([&] {
            calls << QStringLiteral("b");
            ads.removeListener(b);
        });
        ads.addListener([&] { calls << QStringLiteral("c"); });

        ads.notifyListeners();
        QCOMPARE(calls, QStringList({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        calls.clear();
        ads.removeListener(a);
        ads.notifyListeners();
        // b removed itself during the first round and a was removed explicitly, so only c is left.
        QCOMPARE(calls, QStringList{QStringLiteral("c")});

        ads.release();
        QCOMPARE(ads.listenerCount(), 0);
        calls.clear();
        ads.notifyListeners();
        QVERIFY(calls.isEmpty());
        ads.removeListener(a); // already gone: harmless
    }

    void bannerTakesNoSpaceAndFollowsTheService()
    {
        AdsService ads(AppConfig::built());
        {
            ViewHarness harness(bannerUrl, {{QStringLiteral("ads"), QVariant::fromValue(&ads)},
                                            {QStringLiteral("topGap"), 8}});
            QVERIFY(harness.ok());
            auto *banner = qobject_cast<QQuickItem *>(harness.item());
            QVERIFY(banner);
            // Zero size wherever it is placed; nothing drawn.
            QCOMPARE(banner->implicitWidth(), 0.0);
            QCOMPARE(banner->implicitHeight(), 0.0);
            QVERIFY(!banner->isVisible());

            QCOMPARE(ads.listenerCount(), 1);
            auto *hook = banner->findChild<AdBannerHook *>();
            QVERIFY(hook);
            ads.notifyListeners();
            // After one notification the hook's revision reads 1.
            QCOMPARE(hook->revision(), 1);
        }
        // Removing the banner removes its listener.
        QCOMPARE(ads.listenerCount(), 0);
    }

    void bannerOutlivesAReleasedService()
    {
        auto ads = std::make_unique<AdsService>(AppConfig::built());
        ViewHarness harness(bannerUrl, {{QStringLiteral("ads"), QVariant::fromValue(ads.get())}});
        QVERIFY(harness.ok());
        QCOMPARE(ads->listenerCount(), 1);
        ads->release();
        QCOMPARE(ads->listenerCount(), 0);
        // The service is deleted while the banner still exists, then the event loop runs for 20
        // ms; the test only requires that nothing goes wrong when the banner outlives it.
        ads.reset();
        QTest::qWait(20);
    }
};

TOLAMI_TEST_MAIN(AdsTest)
#include "ads_test.moc"
