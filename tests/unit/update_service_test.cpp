// The update service against a scripted web site: the once-a-day rule, the outcomes of a
// check (current, dialog, browser, silent install), the installer's verification and file,
// and the failures that must stay silent.

#include "await.h"
#include "config/app_config.h"
#include "scripted_server.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/update_service.h"
#include "test_main.h"
#include "ui_recorder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// Also keeps the progress of long notices.
class ProgressUi : public UiRecorder {
public:
    using UiRecorder::UiRecorder;
    // Each (text, value) pair in call order, recorded before the base class handles it, so tests
    // can read the first text and the last value.
    QList<std::pair<QString, double>> progress;
    void progressNotice(const QString &text, double value) override
    {
        progress.append({text, value});
        UiRecorder::progressNotice(text, value);
    }
};

// 18 bytes repeated 4096 times, 73,728 bytes in all.
const QByteArray installerBytes = QByteArray("MZ fake installer ").repeated(4096);

QString digestOf(const QByteArray &bytes)
{
    // Lower-case hex SHA-256, since toHex writes lower case; one row upper-cases it to test the
    // comparison.
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Builds {"windows": {...}}. versionCode takes any JSON value so that rows can send a number or
// text, and sha256 defaults to empty.
QJsonObject document(const QJsonValue &versionCode, const QString &url, const QString &version = u"0.9.0"_s,
                     const QString &sha256 = {})
{
    return QJsonObject{{u"windows"_s, QJsonObject{{u"versionCode"_s, versionCode},
                                                  {u"url"_s, url},
                                                  {u"version"_s, version},
                                                  {u"sha256"_s, sha256}}}};
}

// Rows compare against this build: build + 1 is newer, build - 1 older.
const int build = AppConfig::buildNumber();

} // namespace

// Needed so that ScriptedAnswer can be a data column and a QFETCH target.
Q_DECLARE_METATYPE(ScriptedAnswer)

class UpdateServiceTest : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_temp;
    ScriptedServer *m_server = nullptr;
    std::unique_ptr<SecureStorage> m_storage;
    QNetworkAccessManager *m_network = nullptr;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<ProgressUi> m_ui;
    std::unique_ptr<UpdateService> m_service;
    // Maps each path to its answer; any path not listed gets 404.
    QHash<QString, ScriptedAnswer> m_site;
    QList<QUrl> m_opened;
    QList<std::pair<QString, QStringList>> m_started;
    QList<int> m_exits;
    bool m_startSucceeds = true;

    // Replaces starting a process and exiting with recorders. Start returns m_startSucceeds and
    // exit stores the status. Tests that do not call this, like outcomes, run with no installer
    // set.
    void withInstaller()
    {
        m_service->setInstaller(UpdateService::Installer{
            [this](QString program, QStringList arguments) {
                m_started.append({program, arguments});
                return m_startSucceeds;
            },
            [this](int status) { m_exits.append(status); },
        });
    }

    int documentFetches() const { return int(m_server->requestsTo("GET", u"/version.json"_s).size()); }

    // For version 0.9.0 this gives <temp>/tolami-kurulum-0.9.0.exe, with native separators.
    QString installerPath(const QString &version) const
    {
        return QDir::toNativeSeparators(QDir::tempPath() + u"/tolami-kurulum-"_s + version + u".exe"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        qputenv("TMPDIR", QFile::encodeName(m_temp.path()));
        // Confirms QDir::tempPath now resolves to the test directory, so installerPath and the
        // service point at the same files.
        QCOMPARE(QDir::tempPath(), QDir(m_temp.path()).canonicalPath());
        // Pins the production limits, 300000 ms (five minutes) for the download and 2000 ms before
        // starting the installer; tests that need other values override them.
        QCOMPARE(UpdateService::downloadTimeout, std::chrono::milliseconds(300000));
        QCOMPARE(UpdateService::installDelay, std::chrono::milliseconds(2000));
    }

    void init()
    {
        m_server = new ScriptedServer(this);
        m_site.clear();
        // The handler reads m_site at request time, so each test can fill the site after init.
        m_server->setHandler([this](const RecordedRequest &r) {
            return m_site.value(r.path, ScriptedAnswer::error(404, u"yok"_s));
        });
        // In-memory storage keeps the stored check date from carrying over between tests.
        m_storage = SecureStorage::inMemory();
        m_network = new QNetworkAccessManager(this);
        m_api = std::make_unique<ApiClient>(m_server->baseUrl(), *m_storage, *m_network);
        m_ui = std::make_unique<ProgressUi>();
        m_service = std::make_unique<UpdateService>(*m_api, *m_storage, *m_ui);
        m_service->setWebBaseUrl(m_server->baseUrl());
        m_service->setUrlOpener([this](const QUrl &url) {
            m_opened.append(url);
            return true;
        });
        m_opened.clear();
        m_started.clear();
        m_exits.clear();
        m_startSucceeds = true;
        // Clears files left by earlier rows, so a check that no installer file exists means
        // something.
        for (const QString &name : QDir(m_temp.path()).entryList(QDir::Files))
            QFile::remove(m_temp.filePath(name));
    }

    void cleanup()
    {
        // The service goes before the Ui, API and storage it was built with.
        m_service.reset();
        m_ui.reset();
        m_api.reset();
        delete m_network;
        delete m_server;
    }

    void oncePerDay_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("fetches");
        QTest::newRow("never checked") << QString() << 1;
        // Only today's key, already stored, suppresses the fetch; any other date counts as a
        // different day.
        QTest::newRow("checked today") << UpdateService::todayKey() << 0;
        QTest::newRow("checked another day") << u"2000-01-01"_s << 1;
    }

    void oncePerDay()
    {
        QFETCH(QString, stored);
        QFETCH(int, fetches);
        // Rows with no stored date start from empty storage.
        if (!stored.isEmpty()) test::await(m_storage->write(u"update_check_date"_s, stored));
        // Unreachable document: the date is kept all the same, so the day's check is not repeated.
        m_site.insert(u"/version.json"_s, ScriptedAnswer::error(503, u"bakım"_s));
        test::await(m_service->checkDaily());
        QCOMPARE(documentFetches(), fetches);
        // The date is stored as today's key after the check in every row, whatever the fetch
        // returned.
        QCOMPARE(test::await(m_storage->read(u"update_check_date"_s)),
                 std::optional(UpdateService::todayKey()));
        QVERIFY(QRegularExpression(u"^\\d{4}-\\d{2}-\\d{2}$"_s).match(UpdateService::todayKey()).hasMatch());

        // A second daily check on the same day fetches nothing more, and a failed daily check
        // shows no notice.
        test::await(m_service->checkDaily());
        QCOMPARE(documentFetches(), fetches);
        QVERIFY(m_ui->notices.isEmpty());
    }

    void outcomes_data()
    {
        // force true means the user asked, as with check(true); false is the daily check. The
        // "current" notice appears only for asked checks.
        QTest::addColumn<bool>("force");
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::addColumn<QString>("dialogAnswer");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<QString>("dialogText");
        QTest::addColumn<QString>("opened"); // path on the site, or a whole URL

        const auto doc = [](const QJsonObject &d) { return ScriptedAnswer::json(200, d); };
        const QString current = u"Uygulaman güncel."_s;
        const QString offer = u"Tolami v0.9.0 hazır. Şimdi indirilsin mi?"_s;

        QTest::newRow("same build, asked") << true << doc(document(build, u"/indir/t.zip"_s)) << QString()
                                           << QStringList{current} << QString() << QString();
        QTest::newRow("same build, daily") << false << doc(document(build, u"/indir/t.zip"_s)) << QString()
                                           << QStringList{} << QString() << QString();
        QTest::newRow("older build, asked") << true << doc(document(build - 1, u"/indir/t.zip"_s))
                                            << QString() << QStringList{current} << QString() << QString();
        QTest::newRow("newer build without url, asked")
            << true << doc(document(build + 1, u""_s)) << QString() << QStringList{current} << QString()
            << QString();
        // Text that parses as a number counts like one: "build+40" is newer and brings the offer,
        // while "12a" counts as 0 and reports that the app is current.
        QTest::newRow("build number as text")
            << false << doc(document(QString::number(build + 40), u"/indir/t.zip"_s)) << u"yes"_s
            << QStringList{} << offer << u"/indir/t.zip"_s;
        QTest::newRow("build number text that is no number counts as 0")
            << true << doc(document(u"12a"_s, u"/indir/t.zip"_s)) << QString() << QStringList{current}
            << QString() << QString();
        QTest::newRow("later opens nothing") << false << doc(document(build + 1, u"/indir/t.zip"_s))
                                             << u"no"_s << QStringList{} << offer << QString();
        QTest::newRow("dismissed opens nothing") << false << doc(document(build + 1, u"/indir/t.zip"_s))
                                                 << QString() << QStringList{} << offer << QString();
        QTest::newRow("absolute url opened as is")
            << false << doc(document(build + 1, u"https://indir.example.com/t.dmg"_s)) << u"yes"_s
            << QStringList{} << offer << u"https://indir.example.com/t.dmg"_s;
        // A url without a leading slash is still treated as a path on the site:
        // ".example.com/t.zip" opens baseUrl + "/.example.com/t.zip".
        QTest::newRow("a path without slash stays on the site")
            << false << doc(document(build + 1, u".example.com/t.zip"_s)) << u"yes"_s << QStringList{}
            << offer << u"/.example.com/t.zip"_s;
        QTest::newRow("only web addresses are opened")
            << false << doc(document(build + 1, u"httpx://example.com/t.zip"_s)) << u"yes"_s << QStringList{}
            << offer << QString();
        // With no installer set, even a verifiable .exe is only opened in the browser.
        QTest::newRow("an installer this build cannot run is offered")
            << false << doc(document(build + 1, u"/indir/t.exe"_s, u"0.9.0"_s, digestOf(installerBytes)))
            << u"yes"_s << QStringList{} << offer << u"/indir/t.exe"_s;
        // A malformed, unreachable, failing or unparsable document shows nothing, even when asked.
        QTest::newRow("windows not an object, asked") << true << doc(QJsonObject{{u"windows"_s, u"0.9.0"_s}})
                                                      << QString() << QStringList{} << QString() << QString();
        QTest::newRow("unreachable document, asked")
            << true << ScriptedAnswer::dropped() << QString() << QStringList{} << QString() << QString();
        QTest::newRow("failing document, asked") << true << ScriptedAnswer::error(500, u"hata"_s) << QString()
                                                 << QStringList{} << QString() << QString();
        QTest::newRow("unparsable document, asked")
            << true << ScriptedAnswer::raw(200, "{nope", "application/json") << QString() << QStringList{}
            << QString() << QString();
    }

    void outcomes()
    {
        QFETCH(bool, force);
        QFETCH(ScriptedAnswer, answer);
        QFETCH(QString, dialogAnswer);
        QFETCH(QStringList, notices);
        QFETCH(QString, dialogText);
        QFETCH(QString, opened);

        m_site.insert(u"/version.json"_s, answer);
        // An empty answer stands for a dismissed dialog. Rows that show no dialog leave the queued
        // answer unused.
        m_ui->dialogAnswers.enqueue(dialogAnswer);
        test::await(m_service->check(force));

        // (Qt repeats a GET once when the connection drops before an answer.)
        QVERIFY(documentFetches() >= 1);
        const RecordedRequest fetch = m_server->requestsTo("GET", u"/version.json"_s).first();
        QCOMPARE(fetch.header("accept"), QByteArray("application/json"));
        QCOMPARE(m_ui->notices, notices);
        if (dialogText.isEmpty()) {
            QVERIFY(m_ui->dialogs.isEmpty());
        } else {
            QCOMPARE(m_ui->dialogs.size(), 1);
            const DialogSpec &d = m_ui->dialogs.first();
            QCOMPARE(d.title, u"Yeni sürüm var"_s);
            QCOMPARE(d.text, dialogText);
            QCOMPARE(d.labels, (QStringList{u"Sonra"_s, u"İndir"_s}));
            QCOMPARE(d.keys, (QStringList{u"no"_s, u"yes"_s}));
        }
        if (opened.isEmpty()) {
            QVERIFY(m_opened.isEmpty());
        } else {
            QCOMPARE(m_opened.size(), 1);
            // Values beginning with '/' are expected relative to the server's base URL; anything
            // else must match as given.
            const QString expected = opened.startsWith(u'/') ? m_server->baseUrl() + opened : opened;
            QCOMPARE(m_opened.first(), QUrl(expected));
        }
        // No row starts or downloads an installer, since no installer is set here.
        QVERIFY(m_started.isEmpty());
        QVERIFY(m_server->requestsTo("GET", u"/indir/t.exe"_s).isEmpty());
    }

    void silentInstall_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("sha256");
        QTest::addColumn<ScriptedAnswer>("download");
        QTest::addColumn<bool>("startSucceeds");
        // downloaded: whether the .exe was fetched at all. installed: whether the program exited
        // with status 0 after starting it.
        QTest::addColumn<bool>("downloaded");
        QTest::addColumn<bool>("installed");

        const QString digest = digestOf(installerBytes);
        const ScriptedAnswer file = ScriptedAnswer::raw(200, installerBytes, "application/octet-stream");

        // The .exe extension is matched without regard to case, and so is the digest in the next
        // row.
        QTest::newRow("upper-case .EXE with its digest")
            << u"/indir/T.EXE"_s << u"0.9.0"_s << digest << file << true << true << true;
        QTest::newRow("digest in upper case")
            << u"/indir/T.EXE"_s << u"0.9.1-beta"_s << digest.toUpper() << file << true << true << true;
        QTest::newRow("wrong digest")
            << u"/indir/T.EXE"_s << u"0.9.0"_s << digestOf("other") << file << true << true << false;
        QTest::newRow("no digest") << u"/indir/T.EXE"_s << u"0.9.0"_s << QString() << file << true << true
                                   << false;
        QTest::newRow("not found") << u"/indir/T.EXE"_s << u"0.9.0"_s << digest
                                   << ScriptedAnswer::error(404, u"yok"_s) << true << true << false;
        QTest::newRow("other success status")
            << u"/indir/T.EXE"_s << u"0.9.0"_s << digest
            << ScriptedAnswer::raw(203, installerBytes, "application/octet-stream") << true << true << false;
        QTest::newRow("empty body") << u"/indir/T.EXE"_s << u"0.9.0"_s << digestOf({})
                                    << ScriptedAnswer::raw(200, {}, "application/octet-stream") << true
                                    << true << false;
        QTest::newRow("installer does not start")
            << u"/indir/T.EXE"_s << u"0.9.0"_s << digest << file << false << true << false;
        // Versions that are not plain are rejected before any download, so these rows fetch
        // nothing.
        QTest::newRow("version climbing out of the folder")
            << u"/indir/T.EXE"_s << u"../../Startup/x"_s << digest << file << true << false << false;
        QTest::newRow("version with a backslash")
            << u"/indir/T.EXE"_s << u"1.0\\..\\x"_s << digest << file << true << false << false;
        QTest::newRow("version with two dots")
            << u"/indir/T.EXE"_s << u"1..0"_s << digest << file << true << false << false;
    }

    void silentInstall()
    {
        QFETCH(QString, url);
        QFETCH(QString, version);
        QFETCH(QString, sha256);
        QFETCH(ScriptedAnswer, download);
        QFETCH(bool, startSucceeds);
        QFETCH(bool, downloaded);
        QFETCH(bool, installed);

        withInstaller();
        m_startSucceeds = startSucceeds;
        // Set only so the download request can be checked for a missing Authorization header.
        m_api->setAccessToken(u"gizli-belirteç"_s);
        m_site.insert(u"/version.json"_s,
                      ScriptedAnswer::json(200, document(build + 1, url, version, sha256)));
        m_site.insert(url, download);
        // Awaited for up to 20 s, since the download and the install delay both run inside the
        // check.
        test::await(m_service->check(true), 20000);

        const auto fetched = m_server->requestsTo("GET", url);
        QCOMPARE(fetched.size(), downloaded ? 1 : 0);
        QVERIFY(m_ui->dialogs.isEmpty());
        if (!downloaded) {
            QVERIFY(m_ui->notices.isEmpty());
            QVERIFY(m_ui->progress.isEmpty());
            QVERIFY(m_started.isEmpty());
            return;
        }
        // A plain download: the API's token never leaves for the web site.
        QVERIFY(!fetched.first().hasHeader("authorization"));
        // The first progress text names the version; once the download ends, the current notice
        // has moved past it.
        const QString downloading = u"v"_s + version + u" indiriliyor, arka planda kurulacak…"_s;
        QVERIFY(!m_ui->progress.isEmpty());
        QCOMPARE(m_ui->progress.first().first, downloading);
        QVERIFY(m_ui->currentNotice() != downloading);

        // A download that fails verification leaves no file at the installer path and starts
        // nothing. A start that fails still continues to the checks below: file written, notice
        // shown, but no exit.
        if (!installed && startSucceeds) {
            QVERIFY(m_ui->notices.isEmpty());
            QVERIFY(m_started.isEmpty());
            QVERIFY(!QFile::exists(installerPath(version)));
            return;
        }
        // A started installer saw progress reach 1.0 and the closing notice first.
        QCOMPARE(m_ui->progress.last().second, 1.0);
        QCOMPARE(m_ui->notices, QStringList{u"Kuruluyor, uygulama kapatılıyor…"_s});
        QCOMPARE(m_started.size(), 1);
        QCOMPARE(m_started.first().first, installerPath(version));
        QCOMPARE(m_started.first().second,
                 (QStringList{u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/CLOSEAPPLICATIONS"_s}));
        // A program whose installer did not start keeps running.
        QCOMPARE(m_exits, installed ? QList<int>{0} : QList<int>{});
        QFile written(installerPath(version));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), installerBytes);
    }

    void installerReplacesAnOldFileAndWaitsBeforeStarting()
    {
        // A stale file at the same path must be overwritten. The start must come at least 1900 ms
        // after the notice, 100 ms under the 2000 ms install delay.
        withInstaller();
        QFile old(installerPath(u"0.9.0"_s));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("stale");
        old.close();
        m_site.insert(u"/version.json"_s,
                      ScriptedAnswer::json(
                          200, document(build + 1, u"/i.exe"_s, u"0.9.0"_s, digestOf(installerBytes))));
        m_site.insert(u"/i.exe"_s, ScriptedAnswer::raw(200, installerBytes, "application/octet-stream"));
        QElapsedTimer clock;
        clock.start();
        // Taken when the notice is shown, not when polling notices it: a loaded machine polls late.
        qint64 shownAt = -1;
        connect(m_ui.get(), &Ui::noticeChanged, this, [&] {
            if (shownAt < 0 && m_ui->notices.size() == 1) shownAt = clock.elapsed();
        });
        // Not awaited, so the test can watch the notice appear before the start.
        m_service->checkDaily();
        QTRY_COMPARE(m_ui->notices.size(), 1);
        QVERIFY(m_started.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(m_started.size(), 1, 5000);
        QVERIFY(shownAt >= 0);
        QVERIFY(clock.elapsed() - shownAt >= 1900);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), installerBytes);
    }

    void downloadTimeLimit()
    {
        withInstaller();
        // A 300 ms limit against a trickled body: the check must give up within 5 s, start nothing
        // and leave no notice behind.
        m_service->setDownloadTimeoutForTesting(std::chrono::milliseconds(300));
        m_site.insert(u"/version.json"_s,
                      ScriptedAnswer::json(
                          200, document(build + 1, u"/i.exe"_s, u"0.9.0"_s, digestOf(installerBytes))));
        // Sends the head at once and then trickles: alive, but far too slow.
        m_site.insert(u"/i.exe"_s,
                      ScriptedAnswer::raw(200, installerBytes, "application/octet-stream").trickled(20));
        QElapsedTimer clock;
        clock.start();
        test::await(m_service->check(true), 20000);
        QVERIFY(clock.elapsed() < 5000);
        QVERIFY(m_started.isEmpty());
        QVERIFY(m_ui->currentNotice().isEmpty());
    }

    void closedScreenShowsNothing()
    {
        // The Ui is destroyed while the document answer is still delayed by 300 ms. The check must
        // finish without opening anything, and a fresh recorder restores m_ui for cleanup.
        m_site.insert(u"/version.json"_s,
                      ScriptedAnswer::json(200, document(build + 1, u"/t.zip"_s)).delayed(300));
        auto task = m_service->check(true);
        m_ui.reset();
        test::await(std::move(task));
        QVERIFY(m_opened.isEmpty());
        m_ui = std::make_unique<ProgressUi>();
    }

    void serviceGoneDuringDownload()
    {
        withInstaller();
        m_site.insert(u"/version.json"_s,
                      ScriptedAnswer::json(
                          200, document(build + 1, u"/i.exe"_s, u"0.9.0"_s, digestOf(installerBytes))));
        m_site.insert(u"/i.exe"_s,
                      ScriptedAnswer::raw(200, installerBytes, "application/octet-stream").delayed(500));
        auto task = m_service->check(true);
        // Two requests, the document and the installer, mean the 500 ms delayed download is under
        // way when the service is destroyed; the task still finishes and starts nothing.
        QVERIFY(m_server->waitForRequests(2));
        m_service.reset();
        test::await(std::move(task));
        QVERIFY(m_started.isEmpty());
    }

    void plainVersions_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("plain");
        QTest::newRow("release") << u"0.9.0"_s << true;
        QTest::newRow("pre-release") << u"1.0.0-rc.1"_s << true;
        // An empty version counts as plain. A slash, backslash, "..", a leading dot, a colon, a
        // space or 65 characters makes a version not plain.
        QTest::newRow("empty") << QString() << true;
        QTest::newRow("slash") << u"1/2"_s << false;
        QTest::newRow("backslash") << u"1\\2"_s << false;
        QTest::newRow("parent") << u".."_s << false;
        QTest::newRow("leading dot") << u".9"_s << false;
        QTest::newRow("drive") << u"C:x"_s << false;
        QTest::newRow("space") << u"1 2"_s << false;
        QTest::newRow("too long") << QString(u"1"_s).repeated(65) << false;
    }

    void plainVersions()
    {
        QFETCH(QString, version);
        QFETCH(bool, plain);
        QCOMPARE(UpdateService::isPlainVersion(version), plain);
    }
};

TOLAMI_TEST_MAIN(UpdateServiceTest)
#include "update_service_test.moc"
