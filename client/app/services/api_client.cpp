/*
 * Every API request travels one path: get, post, patch and del build an Outgoing; call passes it
 * to withRefresh, which sends it once through sendOnce. On a 401 outside the auth paths,
 * withRefresh waits for the shared token refresh and sends the request once more. exchange turns a
 * QNetworkReply into an Answer or throws TransportException, and api::decode turns the Answer into
 * an object or throws ApiException. Uploads and absolute GETs go straight to exchange without any
 * refresh. The access token is held here and mirrored in Session; the refresh token lives only in
 * SecureStorage.
 */
#include "services/api_client.h"

#include "core/json_read.h"
#include "services/api_decode.h"
#include "services/secure_storage.h"
#include "services/session.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QPromise>
#include <QTimer>

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroNetworkReply>

using namespace Qt::Literals::StringLiterals;

namespace {

// Named once; also keeps string literals out of co_await expressions, which g++ 12 fails to compile.
const QString accessTokenKey = QStringLiteral("access_token");
const QString refreshTokenKey = QStringLiteral("refresh_token");
const QString refreshPath = QStringLiteral("/v1/auth/refresh");

// Compact UTF-8 JSON of any value (QJsonDocument only holds objects and lists).
QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isObject()) return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray()) return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A scalar is wrapped in a one-element list and the brackets are cut off: the string a gives
    // ["a"], which becomes "a" with its quotes; 5 gives [5], which becomes 5.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return wrapped.mid(1, wrapped.size() - 2);
}

// Multipart header parameters must not end the quoted string or the header line.
QByteArray quotedParameter(const QString &value)
{
    QByteArray out = value.toUtf8();
    // A field named a"b is sent as a%22b, so the value cannot close the quoted parameter or start
    // a new header line.
    out.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return out;
}

TransportException::Kind kindOf(QNetworkReply::NetworkError error, bool tlsFailed)
{
    using K = TransportException::Kind;
    // A TLS error seen during the exchange wins over whatever error code the abort left behind.
    if (tlsFailed) return K::Tls;
    switch (error) {
    case QNetworkReply::HostNotFoundError:
        return K::HostLookup;
    case QNetworkReply::ConnectionRefusedError:
        return K::Refused;
    case QNetworkReply::TimeoutError:
        return K::Timeout;
    case QNetworkReply::SslHandshakeFailedError:
        return K::Tls;
    case QNetworkReply::RemoteHostClosedError:
        return K::Reset;
    default:
        return K::Other;
    }
}

// Errors that mean the exchange itself broke even though a status arrived (e.g. the connection
// closed mid-body). Qt also reports most HTTP error statuses as errors (400 as a protocol
// error, 407 as a proxy error): those are answers.
bool brokenExchange(QNetworkReply::NetworkError error)
{
    // Qt numbers connection-level errors 1–99 and proxy errors 101–199, and both ranges count as
    // broken. A 407 proxy authentication request is the exception, and so are content and protocol
    // errors from 201 up, such as a 404: these pass through as answers.
    const int code = error;
    return (code >= 1 && code <= 99) ||
           (code >= 101 && code <= 199 && error != QNetworkReply::ProxyAuthenticationRequiredError);
}

// Defers deletion to the event loop, so a reply or manager is not destroyed while one of its own
// signals is still being delivered.
struct DeferredDelete {
    void operator()(QObject *o) const { o->deleteLater(); }
};

} // namespace

ApiClient::ApiClient(QString baseUrl, SecureStorage &storage, QNetworkAccessManager &network, QObject *parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_storage(storage)
    , m_network(network)
{
    if (m_baseUrl.endsWith(u'/')) m_baseUrl.chop(1);
}

ApiClient::~ApiClient() = default;

QString ApiClient::urlFor(QStringView path) const
{
    // "/v1/me" and "v1/me" both give base + "/v1/me".
    if (path.startsWith(u'/')) path = path.mid(1);
    return m_baseUrl + u'/' + path.toString();
}

bool ApiClient::isAuthPath(QStringView path)
{
    // Requests under these prefixes are never retried after a refresh, so a 401 from the refresh
    // endpoint itself cannot start another refresh.
    return path.contains(u"/v1/auth/") || path.contains(u"/v1/edge/");
}

QJsonObject ApiClient::decode(int status, QByteArrayView contentType, const QByteArray &body)
{
    return api::decode(status, contentType, body);
}

void ApiClient::setTimeoutsForTesting(Ms whole, Ms head)
{
    m_wholeTimeout = whole;
    m_headTimeout = head;
}

void ApiClient::setAccessToken(std::optional<QString> token)
{
    m_accessToken = token;
    Session::instance().setAccessToken(std::move(token));
}

QNetworkRequest ApiClient::apiRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    request.setRawHeader("content-type", "application/json");
    request.setRawHeader("accept", "application/json");
    if (m_accessToken) request.setRawHeader("authorization", "Bearer " + m_accessToken->toUtf8());
    // The bearer token must never follow a redirect to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

QCoro::Task<ApiClient::Answer> ApiClient::exchange(QNetworkReply *reply, Ms limit, Limit kind)
{
    // The reply is deleted later when the coroutine ends, whether it returns or throws.
    const std::unique_ptr<QNetworkReply, DeferredDelete> owned(reply);
    // Our own limit: Qt's transfer time-out only measures inactivity and is indistinguishable
    // from abort(). The timer belongs to the reply so it outlives the abort() that resumes us.
    auto timedOut = std::make_shared<bool>(false);
    // These flags are held in shared pointers so the lambdas connected to the reply each keep
    // their own reference to them.
    auto tlsFailed = std::make_shared<bool>(false);
    auto *timer = new QTimer(reply);
    timer->setObjectName(u"requestLimit"_s);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, timedOut] {
        // A time-out that fires after the reply has finished changes nothing, so a complete answer
        // is never turned into a Timeout.
        if (reply->isFinished()) return;
        *timedOut = true;
        reply->abort();
    });
    // With UntilHead, the limit covers only the wait for the response head: once the headers
    // arrive, the timer stops and the body may take as long as it needs.
    if (kind == Limit::UntilHead) QObject::connect(reply, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [tlsFailed] { *tlsFailed = true; });
    timer->start(limit);

    co_await reply;
    timer->stop();

    // This is checked first because abort() leaves OperationCanceledError (5), which
    // brokenExchange would otherwise report as Other.
    if (*timedOut) throw TransportException(TransportException::Kind::Timeout, u"time-out"_s);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    // No status means no HTTP answer arrived at all. With a status, a 404 or 500 is returned as an
    // Answer, and the envelope rules then handle it.
    if (!status.isValid() || brokenExchange(error))
        throw TransportException(kindOf(error, *tlsFailed), reply->errorString());
    co_return Answer{status.toInt(), reply->rawHeader("content-type"), reply->readAll()};
}

QCoro::Task<ApiClient::Answer> ApiClient::sendOnce(Outgoing request)
{
    const QNetworkRequest req = apiRequest(QUrl(urlFor(request.path)));
    // A GET, or a DELETE without a body, goes out with no body at all.
    QNetworkReply *reply = request.body ? m_network.sendCustomRequest(req, request.verb, *request.body)
                                        : m_network.sendCustomRequest(req, request.verb);
    const Ms limit = request.limit == Limit::UntilHead ? m_headTimeout : m_wholeTimeout;
    co_return co_await exchange(reply, limit, request.limit);
}

QCoro::Task<ApiClient::Answer> ApiClient::withRefresh(Outgoing request)
{
    // The client may be destroyed while the request waits; the QPointer then becomes null, and no
    // member is touched after that.
    const QPointer self{this};
    Answer first = co_await sendOnce(request);
    // Only a 401 on a non-auth path triggers a refresh; every other answer is returned as it came.
    if (first.status != 401 || isAuthPath(request.path) || !self) co_return first;
    const bool refreshed = co_await refreshOnce();
    // When the refresh fails, the first 401 is returned. Otherwise the request is sent once more
    // with the new token, and a second 401 is returned as it is.
    if (!refreshed || !self) co_return first;
    co_return co_await sendOnce(request);
}

QCoro::Task<QJsonObject> ApiClient::call(Outgoing request)
{
    const Answer answer = co_await withRefresh(std::move(request));
    co_return api::decode(answer.status, answer.contentType, answer.body);
}

QCoro::Task<QJsonObject> ApiClient::get(QString path)
{
    return call({"GET", std::move(path), std::nullopt, Limit::WholeExchange});
}

QCoro::Task<QJsonObject> ApiClient::post(QString path, std::optional<QJsonValue> body)
{
    // A POST without a body still sends {}, whereas a DELETE without one sends nothing.
    return call({"POST", std::move(path), body ? encodeJson(*body) : QByteArrayLiteral("{}"), Limit::WholeExchange});
}

QCoro::Task<QJsonObject> ApiClient::patch(QString path, QJsonValue body)
{
    return call({"PATCH", std::move(path), encodeJson(body), Limit::WholeExchange});
}

QCoro::Task<QJsonObject> ApiClient::del(QString path, std::optional<QJsonValue> body)
{
    std::optional<QByteArray> encoded;
    if (body) encoded = encodeJson(*body);
    // Unlike the other verbs, a DELETE is limited only until the response head arrives.
    return call({"DELETE", std::move(path), std::move(encoded), Limit::UntilHead});
}

QCoro::Task<QJsonObject> ApiClient::upload(QString path, QString field, QByteArray bytes, QString filename)
{
    // A manager of its own gives the upload its own connection.
    const std::unique_ptr<QNetworkAccessManager, DeferredDelete> manager(new QNetworkAccessManager);

    auto *multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setRawHeader("Content-Disposition", "form-data; name=\"" + quotedParameter(field) + "\"; filename=\"" +
                                                 quotedParameter(filename) + '"');
    part.setRawHeader("Content-Type", "application/octet-stream");
    part.setBody(bytes);
    multipart->append(part);

    QNetworkRequest req = apiRequest(QUrl(urlFor(path)));
    req.setRawHeader("content-type", "multipart/form-data; boundary=\"" + multipart->boundary() + '"');
    QNetworkReply *reply = manager->post(req, multipart);
    // The multipart body is parented to the reply, so it stays alive while being sent and is
    // deleted along with the reply.
    multipart->setParent(reply);

    // The upload does not go through withRefresh, so a 401 becomes an ApiException at once.
    const Answer answer = co_await exchange(reply, m_headTimeout, Limit::UntilHead);
    co_return api::decode(answer.status, answer.contentType, answer.body);
}

QCoro::Task<QJsonObject> ApiClient::getAbsolute(QString url)
{
    const QUrl target(url);
    const QString scheme = target.scheme().toLower();
    // A URL that does not parse, or one with a scheme such as ftp or file, raises before any
    // request is made.
    if (!target.isValid() || (scheme != u"http" && scheme != u"https"))
        throw TransportException(TransportException::Kind::Other, u"unsupported URL"_s);

    // Another origin: never the bearer token, only what the document is expected to be.
    QNetworkRequest req(target);
    req.setRawHeader("accept", "application/json");
    const Answer answer = co_await exchange(m_network.get(req), m_wholeTimeout, Limit::WholeExchange);
    co_return api::decodeAbsolute(answer.status, answer.contentType, answer.body);
}

QCoro::Task<bool> ApiClient::refreshOnce()
{
    QFuture<bool> pending;
    // A refresh already running is joined: the second caller awaits the same future, so two 401s
    // arriving together cause one refresh request.
    if (m_refreshInFlight) {
        pending = *m_refreshInFlight;
    } else {
        auto promise = std::make_shared<QPromise<bool>>();
        promise->start();
        pending = promise->future();
        m_refreshInFlight = pending;
        // runRefresh runs without being awaited here; it fulfils the promise when it is done, and
        // this call waits on the future.
        runRefresh(promise);
    }
    co_return co_await pending;
}

QCoro::Task<> ApiClient::runRefresh(std::shared_ptr<QPromise<bool>> promise)
{
    const QPointer self{this};
    bool refreshed = false;
    try {
        refreshed = co_await doRefresh();
    } catch (...) {
        refreshed = false;
    }
    // The in-flight future is cleared before the result is published, so a 401 arriving afterwards
    // starts a fresh refresh.
    if (self) m_refreshInFlight.reset();
    // Any exception from doRefresh has already become false here, so every waiter receives a plain
    // result.
    promise->addResult(refreshed);
    promise->finish();
}

QCoro::Task<bool> ApiClient::doRefresh()
{
    const QPointer self{this};
    std::optional<QString> refreshToken;
    try {
        refreshToken = co_await m_storage.read(refreshTokenKey);
    } catch (const std::exception &) {
        refreshToken.reset(); // an unreadable token counts as none
    }
    // Without a refresh token, no request is made and the session is left as it is.
    if (!self || !refreshToken || refreshToken->isEmpty()) co_return false;

    std::optional<Answer> answer;
    try {
        Outgoing request{QByteArrayLiteral("POST"), refreshPath,
                         encodeJson(QJsonObject{{QStringLiteral("refreshToken"), *refreshToken}}),
                         Limit::WholeExchange};
        answer = co_await sendOnce(std::move(request));
    } catch (const TransportException &) {
        answer.reset();
    }
    if (!self) co_return false;

    std::optional<QJsonObject> body;
    // Only a 2xx whose body parses as a JSON object counts. A transport failure, any other status
    // or an unreadable body ends the session.
    if (answer && answer->status >= 200 && answer->status <= 299)
        body = api::parseObject(answer->contentType, answer->body);
    if (!body) {
        co_await forgetSession();
        co_return false;
    }

    std::optional<QString> access;
    std::optional<QString> refresh;
    if (const QJsonValue data = body->value(u"data"); data.isObject()) {
        access = json::textForm(data.toObject().value(u"accessToken"));
        refresh = json::textForm(data.toObject().value(u"refreshToken"));
    }
    // A 2xx without an access token returns false but keeps the stored tokens.
    if (!access || access->isEmpty()) co_return false;

    // The token is set before the storage writes, so the retry in withRefresh already carries it.
    setAccessToken(access);
    bool stored = true;
    try {
        co_await m_storage.write(accessTokenKey, *access);
        // If the answer holds no refresh token, the one already stored stays.
        if (refresh && !refresh->isEmpty()) co_await m_storage.write(refreshTokenKey, *refresh);
    } catch (const std::exception &) {
        stored = false;
    }
    if (!self) co_return false;
    // Tokens that cannot be stored end the session rather than being kept only in memory.
    if (!stored) {
        co_await forgetSession();
        co_return false;
    }
    co_return true;
}

QCoro::Task<> ApiClient::forgetSession()
{
    // Memory and Session are cleared before any wait, so no request made during the removals
    // carries the old token.
    setAccessToken(std::nullopt);
    Session::instance().clear();
    SecureStorage &storage = m_storage; // the store outlives us; `this` is not touched after a wait
    try {
        co_await storage.remove(accessTokenKey);
        co_await storage.remove(refreshTokenKey);
    } catch (const std::exception &) {
        // Deletion failures are ignored; a failed access-token deletion leaves the refresh token.
    }
}
