/*
 * Checks for a newer build by fetching version.json from the web base and comparing its
 * windows.versionCode to the installed build number. A daily check first stores today's date in
 * SecureStorage. A forced check skips the date and reports when nothing is newer. A newer .exe is
 * downloaded under a time limit, checked against the document's SHA-256, saved in the temp folder
 * and started by the platform installer before this program exits. Other downloads are offered in
 * a dialog and opened in the browser. The coroutines hold a QPointer to the service and stop after
 * an await once it is gone.
 */
#include "update_service.h"

#include "config/app_config.h"
#include "core/json_read.h"
#include "core/ui.h"
#include "services/api_client.h"
#include "services/secure_storage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDesktopServices>
#include <QDir>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>

using namespace Qt::StringLiterals;

namespace {

const QString dateKey = u"update_check_date"_s;

bool isWebUrl(const QUrl &url)
{
    // A host is required, so a URL with an http scheme but no host is rejected.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https") && !url.host().isEmpty();
}

// "versionCode" may be a number or a text; anything that is not a whole number counts as 0.
qint64 readVersionCode(const QJsonObject &windows)
{
    const std::optional<QString> text = json::textForm(windows.value(u"versionCode"));
    if (!text) return 0;
    bool ok = false;
    // Whitespace is trimmed first: " 7 " gives 7, and "1.5" or "abc" gives 0.
    const qint64 code = text->trimmed().toLongLong(&ok);
    return ok ? code : 0;
}

} // namespace

UpdateService::UpdateService(ApiClient &api, SecureStorage &storage, Ui &ui, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_storage(storage)
    , m_ui(&ui)
    , m_webBaseUrl(AppConfig::webBaseUrl())
    , m_openUrl([](const QUrl &url) { return QDesktopServices::openUrl(url); })
    , m_installer(platformInstaller())
{}

UpdateService::~UpdateService()
{
    // The waiting download resumes later, finds this service gone and ends.
    if (m_download) QMetaObject::invokeMethod(m_download.data(), &QNetworkReply::abort, Qt::QueuedConnection);
}

QString UpdateService::todayKey() { return QDate::currentDate().toString(Qt::ISODate); }

bool UpdateService::isPlainVersion(const QString &version)
{
    // The whole group is optional, so the empty string matches. Each separator must be followed by
    // a letter or digit, so "1..2" and "1.2." fail.
    static const QRegularExpression plain(u"^([0-9A-Za-z]+([._+-][0-9A-Za-z]+)*)?$"_s);
    return version.size() <= 64 && plain.match(version).hasMatch();
}

QStringList UpdateService::installerArguments()
{
    return {u"/VERYSILENT"_s, u"/SUPPRESSMSGBOXES"_s, u"/CLOSEAPPLICATIONS"_s};
}

std::optional<UpdateService::Installer> UpdateService::platformInstaller()
{
#ifdef Q_OS_WIN
    return Installer{
        [](QString program, QStringList arguments) { return QProcess::startDetached(program, arguments); },
        [](int status) { QCoreApplication::exit(status); },
    };
#else
    // A Windows installer cannot run here; such downloads are offered in the browser instead.
    return std::nullopt;
#endif
}

QString UpdateService::absoluteUrl(const QString &url) const
{
    if (url.startsWith(u"http")) return url;
    // The origin keeps only scheme, host and port of the web base.
    const QString origin =
        QUrl(m_webBaseUrl)
            .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString();
    // Without the slash a path such as ".example.com/x" would name another host.
    return url.startsWith(u'/') ? origin + url : origin + u'/' + url;
}

bool UpdateService::screenShown() const { return !m_ui.isNull(); }

QCoro::Task<> UpdateService::checkDaily() { co_await check(false); }

QCoro::Task<> UpdateService::checkNow() { co_await check(true); }

QCoro::Task<> UpdateService::check(bool force)
{
    const QPointer self{this};
    try {
        if (!force) {
            const QString today = todayKey();
            const std::optional<QString> last = co_await m_storage.read(dateKey);
            // A stored date equal to today ends the daily check without any network request.
            if (!self || (last && *last == today)) co_return;
            // Written first, so that a failing check is not repeated the same day.
            co_await m_storage.write(dateKey, today);
            if (!self) co_return;
        }

        const qint64 installed = AppConfig::buildNumber();
        const QJsonObject document = co_await m_api.getAbsolute(absoluteUrl(u"/version.json"_s));
        if (!self) co_return;
        const QJsonValue windowsValue = document.value(u"windows");
        if (!windowsValue.isObject()) co_return;
        const QJsonObject windows = windowsValue.toObject();

        const qint64 versionCode = readVersionCode(windows);
        const QString url = json::text(windows, u"url");
        // A missing or bad versionCode reads as 0, so installed >= 0 stops here. With installed
        // 120, versionCode 121 goes on and 120 stops. The check also stops when the UI is gone.
        if (installed >= versionCode || url.isEmpty() || !screenShown()) {
            if (force && screenShown()) m_ui->notice(u"Uygulaman güncel."_s);
            co_return;
        }

        const QString version = json::text(windows, u"version");
        const QString sha256 = json::text(windows, u"sha256");
        // The suffix test ignores case. Without an installer, even an .exe is offered in the
        // browser.
        if (url.toLower().endsWith(u".exe") && m_installer) {
            co_await silentWindowsUpdate(url, sha256, version);
        } else {
            co_await offerDownload(url, version);
        }
    } catch (...) {
        // every failure of the check is silent, also when the user asked for it
    }
}

QCoro::Task<> UpdateService::offerDownload(QString url, QString version)
{
    if (!screenShown()) co_return;
    const QPointer self{this};
    DialogSpec dialog;
    dialog.title = u"Yeni sürüm var"_s;
    dialog.text = u"Tolami v"_s + version + u" hazır. Şimdi indirilsin mi?"_s;
    dialog.keys = {u"no"_s, u"yes"_s};
    dialog.labels = {u"Sonra"_s, u"İndir"_s};
    const QString answer = co_await m_ui->ask(dialog);
    // Any answer other than "yes", including a dismissed dialog, ends here.
    if (!self || answer != u"yes") co_return;

    // Only web addresses go to the browser: the document must not open files or programs.
    const QUrl target(absoluteUrl(url));
    // Schemes other than http and https, such as file, are never opened.
    if (!isWebUrl(target)) co_return;
    m_openUrl(target);
}

QCoro::Task<> UpdateService::silentWindowsUpdate(QString url, QString sha256, QString version)
{
    if (!screenShown() || !m_installer) co_return;
    // The version names the installer's file: nothing but a plain version text.
    if (!isPlainVersion(version)) co_return;
    const QPointer self{this};
    const QString noticeText = u"v"_s + version + u" indiriliyor, arka planda kurulacak…"_s;
    // Clears the notice only while it still shows this text, so a newer notice is left alone.
    auto endProgress = [this, noticeText] {
        if (m_ui && m_ui->currentNotice() == noticeText) m_ui->clearNotice();
    };

    try {
        // -1 shows progress without a known fraction.
        m_ui->progressNotice(noticeText, -1);
        const QUrl target(absoluteUrl(url));
        if (!isWebUrl(target)) {
            endProgress();
            co_return;
        }
        const QByteArray bytes = co_await download(target, noticeText);
        if (!self) co_return;
        endProgress();
        // Empty means a failed or aborted download or a non-200 status.
        if (bytes.isEmpty()) co_return;
        // An installer without a digest, or with another one, is never run.
        if (sha256.isEmpty()) co_return;
        const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        // The computed hex is lowercase and the document value is lowercased, so the digest's
        // letter case does not matter.
        if (QString::fromLatin1(digest) != sha256.toLower()) co_return;

        const QString path =
            QDir::toNativeSeparators(QDir::tempPath() + u"/tolami-kurulum-"_s + version + u".exe"_s);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            co_return;

        if (!screenShown()) co_return;
        m_ui->notice(u"Kuruluyor, uygulama kapatılıyor…"_s);
        // Copied before the wait so start and exit stay usable even if the service is destroyed
        // during the delay.
        const Installer installer = *m_installer;
        co_await QCoro::sleepFor(installDelay);
        if (!installer.start(path, installerArguments())) co_return;
        // Exits only after the installer has started.
        installer.exit(0);
    } catch (...) {
        // Any failure in the steps above only removes the progress notice, and only if the service
        // still exists.
        if (self) endProgress();
    }
}

QCoro::Task<QByteArray> UpdateService::download(QUrl url, QString noticeText)
{
    const QPointer self{this};
    // A plain GET on the application's manager: no token, no headers of the API.
    QNetworkReply *reply = m_api.network().get(QNetworkRequest(url));
    // Tracked so the destructor can abort a download that is still running.
    m_download = reply;

    QTimer limit;
    limit.setSingleShot(true);
    // When the limit (300000 ms by default) passes, abort ends the reply with an error, so the
    // result below is empty.
    connect(&limit, &QTimer::timeout, reply, &QNetworkReply::abort);
    limit.start(m_downloadTimeout);
    connect(reply, &QNetworkReply::downloadProgress, this, [this, noticeText](qint64 received, qint64 total) {
        if (m_ui && m_ui->currentNotice() == noticeText)
            m_ui->progressNotice(noticeText, total > 0 ? double(received) / double(total) : -1.0);
    });

    co_await reply;
    limit.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Only status 200 counts; any other status, such as 206, gives an empty body.
    const bool ok = reply->error() == QNetworkReply::NoError && status == 200;
    const QByteArray body = ok ? reply->readAll() : QByteArray();
    reply->deleteLater();
    // The body is discarded when the service was destroyed while waiting.
    if (!self) co_return QByteArray();
    co_return body;
}
