#pragma once
// The one gateway to the service's REST API: URL building, headers, time-outs,
// envelope decoding and the shared token refresh.

#include "core/errors.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFuture>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class SecureStorage;
template <typename T> class QPromise;

class ApiClient : public QObject {
    Q_OBJECT

public:
    using Ms = std::chrono::milliseconds;
    static constexpr Ms requestTimeout{15000};

    // `network` is the application's one manager; uploads use a fresh manager of their own.
    ApiClient(QString baseUrl, SecureStorage &storage, QNetworkAccessManager &network, QObject *parent = nullptr);
    ~ApiClient() override;

    const QString &baseUrl() const { return m_baseUrl; }
    QString urlFor(QStringView path) const;

    // All of these throw ApiException for an unsuccessful answer and TransportException when
    // no answer arrived (lookup, refused, time-out, TLS, reset).
    QCoro::Task<QJsonObject> get(QString path);
    QCoro::Task<QJsonObject> post(QString path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<QJsonObject> patch(QString path, QJsonValue body);
    QCoro::Task<QJsonObject> del(QString path, std::optional<QJsonValue> body = std::nullopt);
    // Never refreshed: a 401 is raised at once.
    QCoro::Task<QJsonObject> upload(QString path, QString field, QByteArray bytes, QString filename);
    // An absolute URL of another origin: no bearer token, only "accept".
    QCoro::Task<QJsonObject> getAbsolute(QString url);

    void setAccessToken(std::optional<QString> token);
    const std::optional<QString> &accessToken() const { return m_accessToken; }

    // True when a new access token was obtained. Concurrent callers share one refresh.
    QCoro::Task<bool> refreshOnce();

    static bool isAuthPath(QStringView path);
    // The envelope rules applied to every answer of get/post/patch/del/upload.
    static QJsonObject decode(int status, QByteArrayView contentType, const QByteArray &body);

    // Tests shorten the limits; production code never calls this.
    void setTimeoutsForTesting(Ms whole, Ms head);

    QNetworkAccessManager &network() { return m_network; }

private:
    // How long a request may take: the whole exchange, or only until the response head.
    enum class Limit { WholeExchange, UntilHead };

    struct Answer {
        int status = 0;
        QByteArray contentType;
        QByteArray body;
    };

    struct Outgoing {
        QByteArray verb;
        QString path;
        std::optional<QByteArray> body; // absent: no body at all
        Limit limit = Limit::WholeExchange;
    };

    QNetworkRequest apiRequest(const QUrl &url) const;
    QCoro::Task<Answer> sendOnce(Outgoing request);
    QCoro::Task<Answer> withRefresh(Outgoing request);
    QCoro::Task<QJsonObject> call(Outgoing request);
    static QCoro::Task<Answer> exchange(QNetworkReply *reply, Ms limit, Limit kind);

    QCoro::Task<bool> doRefresh();
    QCoro::Task<> runRefresh(std::shared_ptr<QPromise<bool>> promise);
    QCoro::Task<> forgetSession();

    QString m_baseUrl;
    SecureStorage &m_storage;
    QNetworkAccessManager &m_network;
    std::optional<QString> m_accessToken;
    std::optional<QFuture<bool>> m_refreshInFlight;
    Ms m_wholeTimeout = requestTimeout;
    Ms m_headTimeout = requestTimeout;
};
