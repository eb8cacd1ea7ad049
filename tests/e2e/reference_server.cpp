/*
 * Starts the reference server binary as a child process on port 0 inside a temporary directory,
 * reads its merged output until it announces its loopback address, and stops it when the object is
 * destroyed. Setup requests run synchronously: each one makes its own network manager and spins a
 * local event loop until the reply finishes or 30 seconds pass. registerAccount and
 * verifiedAccount post to the auth endpoints with consent fields added, and mailedCode reads the
 * development mailbox that the server offers when started with --dev.
 */
#include "reference_server.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {
QByteArray waitFor(QNetworkReply *reply, int *status)
{
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    // The timer also ends the loop after 30 s; when no answer has come by then, the status reads
    // as 0.
    if (!reply->isFinished()) loop.exec();
    *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray body = reply->readAll();
    // deleteLater frees the reply once control returns to an event loop.
    reply->deleteLater();
    return body;
}

QJsonObject consent(QJsonObject body)
{
    // Adds the consent version and the age confirmation to a registration body.
    body.insert(u"consentVersion"_s, u"kvkk-v1"_s);
    body.insert(u"ageConfirmed"_s, true);
    return body;
}
} // namespace

ReferenceServer::ReferenceServer()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Port 0 lets the system choose a free port, and the database and files live in the temporary
    // directory, which is removed along with the object.
    m_process.start(QString::fromUtf8(TOLAMI_SERVER_BINARY),
                    {u"--port"_s, u"0"_s, u"--db"_s, m_dir.filePath(u"tolami.db"_s), u"--data-dir"_s,
                     m_dir.filePath(u"files"_s), u"--dev"_s});
    // If the process does not start, m_base stays empty and ok() is false.
    if (!m_process.waitForStarted(10000)) return;
    // It names its port once it listens.
    static const QRegularExpression listening(u"listening on (http://127\\.0\\.0\\.1:\\d+)"_s);
    QDeadlineTimer deadline(30000);
    // Output is read in 200 ms slices for up to 30 s, or until the process exits; m_output keeps
    // all of it for output().
    while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        m_output += QString::fromUtf8(m_process.readAll());
        if (const auto m = listening.match(m_output); m.hasMatch()) {
            m_base = m.captured(1);
            return;
        }
    }
}

ReferenceServer::~ReferenceServer()
{
    if (m_process.state() == QProcess::NotRunning) return;
    // terminate lets the server shut down first; kill follows only if it has not exited within 5
    // s.
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(2000);
    }
}

QJsonObject ReferenceServer::post(const QString &path, const QJsonObject &body)
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(m_base + path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    int status = 0;
    const QByteArray answer =
        waitFor(network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)), &status);
    // Any status outside 200 to 299, including 0 for no answer, becomes an object with status and
    // body, and callers detect it by the status key.
    if (status < 200 || status > 299)
        return QJsonObject{{u"status"_s, status}, {u"body"_s, QString::fromUtf8(answer)}};
    return QJsonDocument::fromJson(answer).object();
}

QString ReferenceServer::mailedCode(const QString &email, const QString &purpose)
{
    QNetworkAccessManager network;
    // The address is percent-encoded, so characters such as + and @ reach the server intact.
    const QUrl url(m_base + u"/v1/dev/mailbox?email="_s + QString::fromLatin1(QUrl::toPercentEncoding(email)));
    int status = 0;
    const QByteArray answer = waitFor(network.get(QNetworkRequest(url)), &status);
    // Newest first.
    for (const QJsonValue &mail : QJsonDocument::fromJson(answer).object().value(u"data"_s).toArray()) {
        // The first mail with the purpose wins, which is the newest one given that order; an
        // answer that is missing or cannot be decoded yields an empty string.
        if (mail[u"purpose"_s].toString() == purpose) return mail[u"code"_s].toString();
    }
    return {};
}

bool ReferenceServer::registerAccount(const QString &email, const QString &password, const QString &name)
{
    const QJsonObject answer = post(
        u"/v1/auth/register"_s,
        consent(QJsonObject{{u"email"_s, email}, {u"password"_s, password}, {u"displayName"_s, name}}));
    // Success is judged only by the absence of the failure status key.
    return !answer.contains(u"status"_s);
}

bool ReferenceServer::verifiedAccount(const QString &email, const QString &password, const QString &name)
{
    if (!registerAccount(email, password, name)) return false;
    const QJsonObject answer =
        post(u"/v1/auth/verify-email"_s,
             QJsonObject{{u"email"_s, email}, {u"code"_s, mailedCode(email, u"verify"_s)}});
    // The account counts as verified only when the answer's data carries an access token.
    return answer.value(u"data"_s).toObject().contains(u"accessToken"_s);
}
