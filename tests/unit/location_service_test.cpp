/*
 * Checks currentPosition against a scripted provider. Each case sets the permission the provider
 * reports and the answer a permission request would get, then awaits the position. It then counts
 * the permission checks, permission requests and position requests the provider saw. Each
 * data-driven slot runs once per row of its _data table. Failure cases expect an empty position
 * rather than an exception, one case bounds the wait against a slow provider, and the last runs
 * the real platform backend on this machine.
 */
#include "await.h"
#include "platform/qt_location_provider.h"
#include "scripted_location_provider.h"
#include "services/location_service.h"
#include "test_main.h"

#include <QElapsedTimer>

using namespace std::chrono_literals;
using test::await;
using P = LocationPermission;

// Registers LocationPermission with Qt's meta-type system so QTest::addColumn<P> and QFETCH can
// carry it in table rows.
Q_DECLARE_METATYPE(LocationPermission)

class LocationServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the permission first found, the answer to a request, the expected number of
    // requests and whether a position should be asked for. In this table only Denied leads to a
    // request, and DeniedForever is never asked again, so the request answer in that last row goes
    // unused.
    void permissionSteps_data()
    {
        QTest::addColumn<P>("found");
        QTest::addColumn<P>("requested");
        QTest::addColumn<int>("requests");
        QTest::addColumn<bool>("asksPosition");

        QTest::newRow("granted") << P::Granted << P::Granted << 0 << true;
        QTest::newRow("undetermined") << P::Undetermined << P::Granted << 0 << true;
        QTest::newRow("denied, then granted") << P::Denied << P::Granted << 1 << true;
        QTest::newRow("denied, then undetermined") << P::Denied << P::Undetermined << 1 << true;
        QTest::newRow("denied twice") << P::Denied << P::Denied << 1 << false;
        QTest::newRow("denied, then for good") << P::Denied << P::DeniedForever << 1 << false;
        QTest::newRow("denied for good: not asked again") << P::DeniedForever << P::Granted << 0 << false;
    }
    void permissionSteps()
    {
        QFETCH(P, found);
        QFETCH(P, requested);
        QFETCH(int, requests);
        QFETCH(bool, asksPosition);

        ScriptedLocationProvider provider;
        provider.permission = found;
        provider.requestAnswer = requested;
        // No limit is passed, so the checks below also fix the default call: low accuracy and a
        // 10000 ms limit.
        const auto position = await(currentPosition(provider));

        // Exactly one permission check is expected on every path, including the ones that end
        // without a position.
        QCOMPARE(provider.checks, 1);
        QCOMPARE(provider.requests, requests);
        if (asksPosition) {
            QCOMPARE(position, provider.position);
            QCOMPARE(provider.positionRequests.size(), 1);
            QCOMPARE(provider.positionRequests[0].accuracy, LocationAccuracy::Low);
            QCOMPARE(provider.positionRequests[0].limit, 10000ms);
        } else {
            // When the position is never asked for, the result must be empty rather than a stale
            // or default position.
            QCOMPARE(position, std::nullopt);
            QVERIFY(provider.positionRequests.isEmpty());
        }
    }

    // Each row makes one stage fail: the permission query, the position request, or a provider
    // that answers with no position. Every row expects an empty result.
    void failuresGiveNoPosition_data()
    {
        QTest::addColumn<bool>("failCheck");
        QTest::addColumn<bool>("failPosition");
        QTest::addColumn<bool>("noPosition");
        QTest::newRow("permission query fails") << true << false << false;
        QTest::newRow("position request fails") << false << true << false;
        QTest::newRow("no position found") << false << false << true;
    }
    void failuresGiveNoPosition()
    {
        QFETCH(bool, failCheck);
        QFETCH(bool, failPosition);
        QFETCH(bool, noPosition);
        ScriptedLocationProvider provider;
        provider.failCheck = failCheck;
        provider.failPosition = failPosition;
        // Emptying the scripted position models a provider that answers without a fix.
        if (noPosition) provider.position.reset();
        QCOMPARE(await(currentPosition(provider)), std::nullopt);
    }

    // The answer takes 600 ms and the limit is 100 ms, so currentPosition must give up first. The
    // 500 ms bound leaves slack for a loaded machine but stays below 600 ms, so a call that waited
    // for the answer fails.
    void limitHoldsForASlowProvider()
    {
        ScriptedLocationProvider provider;
        provider.positionDelay = 600ms;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(await(currentPosition(provider, 100ms)), std::nullopt);
        QVERIFY2(clock.elapsed() < 500, qPrintable(QString::number(clock.elapsed())));
        // The late answer lands without effect.
        QTest::qWait(700);
    }

    // The platform backend on this machine: whatever the OS says, it answers within the limit.
    void platformBackendAnswersWithinTheLimit()
    {
        // The real backend may be denied or have no fix on this machine, so only the elapsed time
        // and the coordinate ranges are asserted.
        QtLocationProvider provider;
        QElapsedTimer clock;
        clock.start();
        const auto position = await(currentPosition(provider, 2000ms));
        // 4000 ms is twice the 2000 ms limit, leaving slack above the limit itself.
        QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
        if (position) {
            // Latitude within ±90 and longitude within ±180 is the range of any valid fix.
            QVERIFY(position->latitude >= -90 && position->latitude <= 90);
            QVERIFY(position->longitude >= -180 && position->longitude <= 180);
        }
    }
};

TOLAMI_TEST_MAIN(LocationServiceTest)
#include "location_service_test.moc"
