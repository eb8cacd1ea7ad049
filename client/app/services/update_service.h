#pragma once
// Keeps the installed program current: reads the version document of the web site, compares
// build numbers, installs a verified Windows installer silently or offers the download.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class ApiClient;
class QNetworkReply;
class SecureStorage;
class Ui;

class UpdateService : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds downloadTimeout{300000};
    static constexpr std::chrono::milliseconds installDelay{2000};

    // Starts the downloaded installer without waiting for it, and ends this program.
    struct Installer {
        std::function<bool(QString program, QStringList arguments)> start;
        std::function<void(int status)> exit;
    };
    using UrlOpener = std::function<bool(const QUrl &url)>;

    UpdateService(ApiClient &api, SecureStorage &storage, Ui &ui, QObject *parent = nullptr);
    ~UpdateService() override;

    // Once a day (the date is kept in the store).
    QCoro::Task<> checkDaily();
    // At the user's request: also says when the program is current.
    QCoro::Task<> checkNow();
    QCoro::Task<> check(bool force);
    QCoro::Task<> silentWindowsUpdate(QString url, QString sha256, QString version);

    // Today's local date as the store keeps it ("yyyy-MM-dd").
    static QString todayKey();
    // Only letters, digits and single separators ("1.2.3", "0.9.0-beta"): it names a file.
    static bool isPlainVersion(const QString &version);
    static QStringList installerArguments();
    // The installer runner of this platform; absent where a Windows installer cannot run.
    static std::optional<Installer> platformInstaller();

    // A download path of the document made absolute against the web site.
    QString absoluteUrl(const QString &url) const;

    // Settings a test points elsewhere; production uses the build's web site, the browser
    // and the platform's installer runner.
    void setWebBaseUrl(QString base) { m_webBaseUrl = std::move(base); }
    void setUrlOpener(UrlOpener opener) { m_openUrl = std::move(opener); }
    void setInstaller(std::optional<Installer> installer) { m_installer = std::move(installer); }
    void setDownloadTimeoutForTesting(std::chrono::milliseconds timeout) { m_downloadTimeout = timeout; }

private:
    QCoro::Task<> offerDownload(QString url, QString version);
    QCoro::Task<QByteArray> download(QUrl url, QString noticeText);
    bool screenShown() const;

    ApiClient &m_api;
    SecureStorage &m_storage;
    QPointer<Ui> m_ui;
    QString m_webBaseUrl;
    UrlOpener m_openUrl;
    std::optional<Installer> m_installer;
    std::chrono::milliseconds m_downloadTimeout = downloadTimeout;
    QPointer<QNetworkReply> m_download;
};
