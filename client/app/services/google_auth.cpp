/*
 * Runs a Google sign-in in the system browser using the OAuth authorization-code flow with PKCE,
 * and returns the ID token. signInAndGetIdToken builds a flow, a loopback reply handler and a
 * network manager, all local to the coroutine. Each event that can end the flow settles one
 * FlowOutcome: the browser failing to open, a redirect error, tokens arriving, the token request
 * failing, or the time-out. The coroutine waits for the outcome's settled signal and turns its
 * kind into the ID token or an exception.
 */
#include "services/google_auth.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QOAuth2AuthorizationCodeFlow>
#include <QOAuthHttpServerReplyHandler>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>

#include <QCoro/QCoroSignal>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// The first event that ends a flow wins; later ones are ignored.
class FlowOutcome : public QObject {
    Q_OBJECT
public:
    enum class Kind { Pending, Token, Cancelled, NoToken, Failed };
    Kind kind = Kind::Pending;
    QString idToken;

    void settle(Kind k, QString token = {})
    {
        // Only the first call changes the outcome and emits settled. A later call, such as the
        // deferred NoToken after a token has arrived, is ignored.
        if (kind != Kind::Pending) return;
        kind = k;
        idToken = std::move(token);
        Q_EMIT settled();
    }
Q_SIGNALS:
    void settled();
};

QByteArray randomVerifier()
{
    QByteArray bytes(32, Qt::Uninitialized);
    // 32 system-random bytes, filled as eight 32-bit words, become a 43-character unpadded
    // base64url verifier.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

} // namespace

const char *GoogleNotConfiguredException::what() const noexcept
{
    // The text is kept static so the pointer returned stays valid after what() returns.
    static const std::string text = GoogleNotConfiguredException::text().toStdString();
    return text.c_str();
}

QString GoogleNotConfiguredException::text()
{
    return u"Google girişi yapılandırılmadı (GOOGLE_SERVER_CLIENT_ID eksik)."_s;
}

GoogleAuthService::Endpoints GoogleAuthService::googleEndpoints()
{
    return {QUrl(u"https://accounts.google.com/o/oauth2/v2/auth"_s), QUrl(u"https://oauth2.googleapis.com/token"_s)};
}

GoogleAuthService::GoogleAuthService(QString serverClientId, QObject *parent)
    : GoogleAuthService(std::move(serverClientId), googleEndpoints(), &QDesktopServices::openUrl, flowLimit, parent)
{
}

GoogleAuthService::GoogleAuthService(QString serverClientId, Endpoints endpoints, BrowserOpener opener,
                                     std::chrono::milliseconds limit, QObject *parent)
    : QObject(parent)
    , m_clientId(std::move(serverClientId))
    , m_endpoints(std::move(endpoints))
    , m_opener(std::move(opener))
    , m_limit(limit)
{
}

QByteArray GoogleAuthService::challengeFor(const QByteArray &verifier)
{
    // This is the S256 challenge: the unpadded base64url form of the verifier's SHA-256. The token
    // endpoint checks it against the verifier sent later.
    return QCryptographicHash::hash(verifier, QCryptographicHash::Sha256)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QCoro::Task<QString> GoogleAuthService::signInAndGetIdToken()
{
    // Without a client id, the exception is raised before any browser or listener opens.
    if (m_clientId.isEmpty()) throw GoogleNotConfiguredException();

    QNetworkAccessManager network;
    QOAuth2AuthorizationCodeFlow flow;
    FlowOutcome outcome;
    flow.setNetworkAccessManager(&network);
    flow.setAuthorizationUrl(m_endpoints.authorization);
    flow.setAccessTokenUrl(m_endpoints.token);
    flow.setClientIdentifier(m_clientId);
    flow.setScope(u"openid email profile"_s);

    // The browser comes back to a listener on a free loopback port.
    auto *handler = new QOAuthHttpServerReplyHandler(QHostAddress::LocalHost, 0, &flow);
    // Port 0 lets the system pick a free port; without a listener, the browser would have nowhere
    // to return.
    if (!handler->isListening()) throw std::runtime_error("no loopback port for the Google redirect");
    handler->setCallbackText(u"Giriş tamamlandı. Bu pencereyi kapatıp Tolami’ya dönebilirsin."_s);
    flow.setReplyHandler(handler);

    const QByteArray verifier = randomVerifier();
    const QByteArray challenge = challengeFor(verifier);
    // The challenge goes only with the authorization request, and the verifier only with the token
    // request.
    flow.setModifyParametersFunction([verifier, challenge](QAbstractOAuth::Stage stage,
                                                           QMultiMap<QString, QVariant> *parameters) {
        if (stage == QAbstractOAuth::Stage::RequestingAuthorization) {
            parameters->replace(u"code_challenge"_s, challenge);
            parameters->replace(u"code_challenge_method"_s, u"S256"_s);
        } else if (stage == QAbstractOAuth::Stage::RequestingAccessToken) {
            parameters->replace(u"code_verifier"_s, verifier);
            // The code arrives percent-encoded from the redirect; the token endpoint wants it plain.
            const QByteArray code = parameters->value(u"code"_s).toByteArray();
            parameters->replace(u"code"_s, QUrl::fromPercentEncoding(code));
        }
    });

    connect(&flow, &QAbstractOAuth::authorizeWithBrowser, &outcome, [this, &outcome](const QUrl &url) {
        // A missing opener, or one that returns false, fails the flow at once instead of waiting
        // for the time-out.
        if (!m_opener || !m_opener(url)) outcome.settle(FlowOutcome::Kind::Failed);
    });
    // An error in the redirect: the user declined, or the request was refused.
    connect(&flow, &QAbstractOAuth2::error, &outcome, [&outcome](const QString &error, const QString &, const QUrl &) {
        outcome.settle(error == u"access_denied"_s ? FlowOutcome::Kind::Cancelled : FlowOutcome::Kind::Failed);
    });
    connect(handler, &QAbstractOAuthReplyHandler::tokensReceived, &outcome, [&outcome](const QVariantMap &tokens) {
        // A token answer with an error field fails; one without an id_token settles as NoToken.
        if (tokens.contains(u"error"_s)) return outcome.settle(FlowOutcome::Kind::Failed);
        const QString idToken = tokens.value(u"id_token"_s).toString();
        outcome.settle(idToken.isEmpty() ? FlowOutcome::Kind::NoToken : FlowOutcome::Kind::Token, idToken);
    });
    // The token exchange itself: a refused request fails; an answer the handler cannot read
    // (it then reports nothing) counts as giving no token.
    connect(&network, &QNetworkAccessManager::finished, &outcome, [&outcome](QNetworkReply *reply) {
        if (reply->error() != QNetworkReply::NoError) return outcome.settle(FlowOutcome::Kind::Failed);
        // This is deferred by one event-loop turn so that tokensReceived, if the handler could
        // read the answer, settles first with the token.
        QTimer::singleShot(0, &outcome, [&outcome] { outcome.settle(FlowOutcome::Kind::NoToken); });
    });
    QTimer limit;
    limit.setSingleShot(true);
    // Running out of time counts as the user cancelling rather than as a failure.
    connect(&limit, &QTimer::timeout, &outcome, [&outcome] { outcome.settle(FlowOutcome::Kind::Cancelled); });
    limit.start(m_limit);

    flow.grant();
    // grant() may settle the outcome before returning, for example when the opener fails at once,
    // so the wait happens only while the outcome is still pending.
    if (outcome.kind == FlowOutcome::Kind::Pending) co_await qCoro(&outcome, &FlowOutcome::settled);
    // Listening on the loopback port stops before the result is returned or thrown.
    handler->close();

    switch (outcome.kind) {
    case FlowOutcome::Kind::Token:
        co_return outcome.idToken;
    case FlowOutcome::Kind::Cancelled:
        throw GoogleSignInCancelledException();
    case FlowOutcome::Kind::NoToken:
        throw GoogleIdTokenMissingException();
    case FlowOutcome::Kind::Pending:
    // Failed falls through to the generic runtime_error; Pending no longer holds once the outcome
    // has settled.
    case FlowOutcome::Kind::Failed:
        break;
    }
    throw std::runtime_error("Google sign-in failed");
}

#include "google_auth.moc"
