/*
 * A fake HTTP/1.1 server on a loopback port for tests. Tests queue Expectations, each with a
 * method, path, optional query, headers and JSON body, and a ScriptedAnswer. Each request is cut
 * out of its connection's buffer and matched to the first unused expectation. It is then checked,
 * recorded, and answered at once, after a delay, one byte at a time, or by dropping the
 * connection. Unmatched requests go to m_handler if set, and otherwise become mismatches answered
 * with 599. Per-connection state in m_open allows one answer at a time, and further buffered
 * requests are read once that answer ends.
 */
#include "scripted_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    // Unlisted codes get the phrase "Status"; the client reads the number.
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 409: return "Conflict";
    case 422: return "Unprocessable Entity";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

QByteArray encode(const QJsonValue &v)
{
    // Anything that is not an array goes through toObject, so a scalar or null body is sent as
    // "{}".
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

// 1xx, 204 and 304 answers are sent with no content-length and no body.
bool bodyless(int status) { return status == 204 || status == 304 || (status >= 100 && status < 200); }

} // namespace

QJsonValue RecordedRequest::json() const
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Unparseable bodies give Undefined, which compares unequal to any expected JSON in answerFor.
    if (error.error != QJsonParseError::NoError) return QJsonValue(QJsonValue::Undefined);
    if (doc.isArray()) return doc.array();
    return doc.object();
}

ScriptedAnswer ScriptedAnswer::json(int status, const QJsonValue &body)
{
    ScriptedAnswer a;
    a.status = status;
    a.body = encode(body);
    return a;
}

ScriptedAnswer ScriptedAnswer::data(const QJsonValue &data, int status)
{
    // data(5) becomes {"data":5} with status 200 by default.
    return json(status, QJsonObject{{QStringLiteral("data"), data}});
}

ScriptedAnswer ScriptedAnswer::error(int status, const QString &message)
{
    // error(404, "x") becomes {"error":{"message":"x"}}.
    return json(status, QJsonObject{{QStringLiteral("error"), QJsonObject{{QStringLiteral("message"), message}}}});
}

ScriptedAnswer ScriptedAnswer::raw(int status, QByteArray body, QByteArray contentType)
{
    ScriptedAnswer a;
    a.status = status;
    a.body = std::move(body);
    a.contentType = std::move(contentType);
    return a;
}

ScriptedAnswer ScriptedAnswer::dropped()
{
    ScriptedAnswer a;
    // Such an answer aborts the connection without writing anything; see send().
    a.drop = true;
    return a;
}

ScriptedServer::ScriptedServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedServer::accept);
    // A failed listen ends the process, since no test could reach the server.
    if (!m_server->listen(QHostAddress::LocalHost, 0)) qFatal("scripted server: cannot listen on 127.0.0.1");
}

ScriptedServer::~ScriptedServer() = default;

quint16 ScriptedServer::port() const { return m_server->serverPort(); }

QString ScriptedServer::baseUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(port()); }

Expectation &ScriptedServer::expect(QByteArray method, QString path, ScriptedAnswer answer)
{
    Expectation e;
    e.method = std::move(method);
    e.path = std::move(path);
    e.answer = std::move(answer);
    m_expectations.push_back(std::move(e));
    // The stored expectation is returned so the caller can add a query, headers or a body before
    // any request arrives.
    return m_expectations.back();
}

QList<RecordedRequest> ScriptedServer::requestsTo(const QByteArray &method, const QString &path) const
{
    QList<RecordedRequest> out;
    for (const RecordedRequest &r : m_requests) {
        // The path is compared without its query, since readFrom stores the two apart.
        if (r.method == method && r.path == path) out.append(r);
    }
    return out;
}

QStringList ScriptedServer::problems() const
{
    QStringList out = m_mismatches;
    for (const Expectation &e : m_expectations) {
        if (!e.consumed)
            out.append(QStringLiteral("expected but never received: %1 %2").arg(QString::fromLatin1(e.method), e.path));
    }
    return out;
}

bool ScriptedServer::waitForRequests(int count, int timeoutMs)
{
    // qWaitFor keeps the event loop running. Every request counts, unexpected ones included.
    return QTest::qWaitFor([&] { return m_requests.size() >= count; }, timeoutMs);
}

void ScriptedServer::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        socket->setParent(this);
        // Connection ids start at 1 in order of arrival. request.connection lets a test see
        // whether two requests shared a connection.
        m_open.insert(socket, Connection{++m_connections, {}, false});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        // The disconnect handler removes the socket from m_open, so a late readFrom finds nothing
        // and returns.
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            m_open.remove(socket);
            socket->deleteLater();
        });
    }
}

void ScriptedServer::readFrom(QTcpSocket *socket)
{
    auto it = m_open.find(socket);
    if (it == m_open.end()) return;
    it->buffer += socket->readAll();
    // While an answer is pending, new bytes are only buffered; finished() resumes reading.
    if (it->answering) return;

    const qsizetype headEnd = it->buffer.indexOf("\r\n\r\n");
    if (headEnd < 0) return;
    const QList<QByteArray> lines = it->buffer.left(headEnd).split('\n');
    RecordedRequest request;
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    const QByteArray target = start.value(1);
    const qsizetype q = target.indexOf('?');
    // A target "/v1/x?a=1&b=2" gives path "/v1/x" and query "a=1&b=2".
    request.path = QString::fromUtf8(q < 0 ? target : target.left(q));
    if (q >= 0) request.query = QString::fromUtf8(target.mid(q + 1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        // Repeated headers are joined: "Accept: a" and "Accept: b" give "a, b".
        auto h = request.headers.find(name);
        if (h == request.headers.end())
            request.headers.insert(name, value);
        else
            *h += ", " + value;
    }
    if (request.hasHeader("transfer-encoding"))
        m_mismatches.append(QStringLiteral("chunked request bodies are not supported"));
    // The body is read only by content-length.
    const qsizetype length = request.header("content-length").toLongLong();
    // Example: a head ending at 100 with length 20 needs 124 buffered bytes.
    if (it->buffer.size() < headEnd + 4 + length) return; // body still arriving
    request.body = it->buffer.mid(headEnd + 4, length);
    // The bytes of this request are removed, so a pipelined next request starts at offset 0.
    it->buffer.remove(0, headEnd + 4 + length);
    request.connection = it->id;
    it->answering = true;

    const bool close = request.header("connection").toLower() == "close";
    // answerFor runs before the request is appended, so the `expected` flag it may clear is
    // recorded.
    const ScriptedAnswer answer = answerFor(request);
    m_requests.append(request);
    if (answer.delayMs > 0) {
        // The socket is the timer's context, so a socket destroyed before the delay ends gets no
        // send.
        QTimer::singleShot(answer.delayMs, socket, [this, socket, answer, close] { send(socket, answer, close); });
    } else {
        send(socket, answer, close);
    }
}

ScriptedAnswer ScriptedServer::answerFor(RecordedRequest &request)
{
    for (Expectation &e : m_expectations) {
        // Expectations are tried in the order they were added, and each one answers once. Two
        // identical expectations answer two successive requests in that order.
        if (e.consumed || e.method != request.method || e.path != request.path) continue;
        // The query is checked only when the expectation set one, and it is compared as a raw
        // string, so "b=2&a=1" differs from "a=1&b=2".
        if (e.query && *e.query != request.query) continue;
        e.consumed = true;
        const QString what = QString::fromLatin1(request.method) + u' ' + request.path;
        // A value means the header must equal it; an empty optional means the header must be
        // absent. A mismatch is only logged; the scripted answer is still sent.
        for (const auto &[name, value] : e.headers) {
            if (value && request.header(name) != *value) {
                m_mismatches.append(QStringLiteral("%1: header %2 is \"%3\", expected \"%4\"")
                                        .arg(what, QString::fromLatin1(name), QString::fromUtf8(request.header(name)),
                                             QString::fromUtf8(*value)));
            } else if (!value && request.hasHeader(name)) {
                m_mismatches.append(QStringLiteral("%1: header %2 should be absent").arg(what, QString::fromLatin1(name)));
            }
        }
        if (e.json && request.json() != *e.json) {
            m_mismatches.append(QStringLiteral("%1: body %2, expected %3")
                                    .arg(what, QString::fromUtf8(request.body), QString::fromUtf8(encode(*e.json))));
        }
        return e.answer;
    }
    // The handler answers anything unmatched, and such requests add no mismatch.
    if (m_handler) return m_handler(request);
    request.expected = false;
    m_mismatches.append(QStringLiteral("unexpected request: %1 %2").arg(QString::fromLatin1(request.method), request.path));
    // 599 gets the fallback phrase "Status", and the body carries the error message.
    return ScriptedAnswer::error(599, QStringLiteral("unexpected request"));
}

void ScriptedServer::send(QTcpSocket *socket, const ScriptedAnswer &answer, bool close)
{
    if (answer.drop) {
        socket->abort();
        return;
    }
    const bool withBody = !bodyless(answer.status);
    QByteArray head = "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonPhrase(answer.status) + "\r\n";
    if (!answer.contentType.isEmpty()) head += "content-type: " + answer.contentType + "\r\n";
    if (withBody) head += "content-length: " + QByteArray::number(answer.body.size()) + "\r\n";
    for (const auto &[name, value] : answer.headers) head += name + ": " + value + "\r\n";
    if (close) head += "connection: close\r\n";
    head += "\r\n";
    const QByteArray body = withBody ? answer.body : QByteArray();

    // Without trickling, or with nothing to trickle, head and body go out in one write.
    if (answer.trickleMs <= 0 || body.isEmpty()) {
        socket->write(head + body);
        finished(socket, close);
        return;
    }
    socket->write(head);
    // The head goes out at once. The timer, a child of the socket, then sends one body byte per
    // tick, so a 3-byte body at 10 ms takes about 30 ms.
    auto *timer = new QTimer(socket);
    auto sent = std::make_shared<qsizetype>(0);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, body, sent, close] {
        socket->write(body.mid((*sent)++, 1));
        if (*sent < body.size()) return;
        timer->deleteLater();
        timer->stop();
        finished(socket, close);
    });
    timer->start(answer.trickleMs);
}

void ScriptedServer::finished(QTcpSocket *socket, bool close)
{
    if (close) {
        // The disconnected handler from accept() then removes the socket and deletes it.
        socket->disconnectFromHost();
        return;
    }
    auto it = m_open.find(socket);
    if (it == m_open.end()) return;
    it->answering = false;
    // A pipelined or already-buffered next request.
    if (!it->buffer.isEmpty()) QMetaObject::invokeMethod(this, [this, socket] { readFrom(socket); }, Qt::QueuedConnection);
}
