#pragma once
// A scripted HTTP/1.1 server on 127.0.0.1 for tests: the test states the requests it expects
// and their answers (or a handler that computes answers), the server records everything that
// arrives. Unexpected requests are answered 599 and reported by problems().

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class QTcpServer;
class QTcpSocket;

struct RecordedRequest {
    QByteArray method;
    QString path;  // without the query
    QString query; // without "?", empty when none
    QHash<QByteArray, QByteArray> headers; // names lower-cased
    QByteArray body;
    int connection = 0; // which TCP connection carried it (1, 2, …)
    bool expected = true;

    QByteArray header(const QByteArray &name) const { return headers.value(name.toLower()); }
    bool hasHeader(const QByteArray &name) const { return headers.contains(name.toLower()); }
    // The body parsed as JSON (object or list); undefined when it does not parse.
    QJsonValue json() const;
};

struct ScriptedAnswer {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json"; // empty: no content-type header
    QList<std::pair<QByteArray, QByteArray>> headers;
    int delayMs = 0;   // wait before sending the head
    int trickleMs = 0; // send the head at once, then the body one byte per interval
    bool drop = false; // close the connection instead of answering

    static ScriptedAnswer json(int status, const QJsonValue &body);
    // {"data": data}
    static ScriptedAnswer data(const QJsonValue &data, int status = 200);
    // {"error": {"message": message}}
    static ScriptedAnswer error(int status, const QString &message);
    static ScriptedAnswer raw(int status, QByteArray body, QByteArray contentType);
    static ScriptedAnswer dropped();

    ScriptedAnswer &delayed(int ms) { delayMs = ms; return *this; }
    ScriptedAnswer &trickled(int ms) { trickleMs = ms; return *this; }
};

struct Expectation {
    QByteArray method;
    QString path;
    std::optional<QString> query;                                  // checked when set
    QList<std::pair<QByteArray, std::optional<QByteArray>>> headers; // value, or absent = must be missing
    std::optional<QJsonValue> json;                                // body compared as JSON when set
    ScriptedAnswer answer;
    bool consumed = false;
};

class ScriptedServer : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<ScriptedAnswer(const RecordedRequest &)>;

    explicit ScriptedServer(QObject *parent = nullptr);
    ~ScriptedServer() override;

    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QString baseUrl() const;

    // Expects one request; expectations match in any order (first unconsumed with the same
    // method, path and, when given, query). Returns it for further checks.
    Expectation &expect(QByteArray method, QString path, ScriptedAnswer answer);
    // Answers every request no expectation matched.
    void setHandler(Handler handler) { m_handler = std::move(handler); }

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QByteArray &method, const QString &path) const;
    int connectionCount() const { return m_connections; }

    // Unexpected requests, failed header/body checks and unconsumed expectations, one per line.
    QStringList problems() const;
    bool clean() const { return problems().isEmpty(); }

    // Runs the event loop until `count` requests have arrived (or `timeoutMs` passed).
    bool waitForRequests(int count, int timeoutMs = 5000);

private:
    void accept();
    void readFrom(QTcpSocket *socket);
    void send(QTcpSocket *socket, const ScriptedAnswer &answer, bool close);
    void finished(QTcpSocket *socket, bool close);
    ScriptedAnswer answerFor(RecordedRequest &request);

    struct Connection {
        int id = 0;
        QByteArray buffer;
        bool answering = false; // one request at a time per connection, as HTTP/1.1 requires
    };

    QTcpServer *m_server;
    QHash<QTcpSocket *, Connection> m_open;
    std::deque<Expectation> m_expectations; // stable references for expect()
    Handler m_handler;
    QList<RecordedRequest> m_requests;
    QStringList m_mismatches;
    int m_connections = 0;
};
