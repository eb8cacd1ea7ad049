#pragma once
// The one gateway to the service's REST API: URL building, headers, time-outs,
// envelope decoding and the shared token refresh.

#include "core/errors.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;
class SecureStorage;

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

    QCoro::Task<QJsonObject> get(QString path);
    QCoro::Task<QJsonObject> post(QString path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<QJsonObject> patch(QString path, QJsonValue body);
    QCoro::Task<QJsonObject> del(QString path, std::optional<QJsonValue> body = std::nullopt);
    QCoro::Task<QJsonObject> upload(QString path, QString field, QByteArray bytes, QString filename);
    QCoro::Task<QJsonObject> getAbsolute(QString url);

    void setAccessToken(std::optional<QString> token);
    const std::optional<QString> &accessToken() const { return m_accessToken; }

    QCoro::Task<bool> refreshOnce();

    static bool isAuthPath(QStringView path);

    // Tests shorten the limits; production code never calls this.
    void setTimeoutsForTesting(Ms whole, Ms head);

    QNetworkAccessManager &network() { return m_network; }

private:
    struct Pending;
    QCoro::Task<bool> doRefresh();

    QString m_baseUrl;
    SecureStorage &m_storage;
    QNetworkAccessManager &m_network;
    std::optional<QString> m_accessToken;
    std::shared_ptr<Pending> m_refreshInFlight;
    Ms m_wholeTimeout = requestTimeout;
    Ms m_headTimeout = requestTimeout;
};
