// ApiClient against a scripted server on loopback: request shape, envelope decoding, the
// shared token refresh, uploads, absolute fetches, time-outs and transport failures.

#include "await.h"
#include "scripted_server.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "test_main.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTimer>

#include <QCoro/QCoroTask>

// These declarations let ScriptedAnswer and TransportException::Kind serve as QTest data columns
// and QFETCH targets.
Q_DECLARE_METATYPE(ScriptedAnswer)
Q_DECLARE_METATYPE(TransportException::Kind)

using namespace Qt::Literals::StringLiterals;
using Ms = std::chrono::milliseconds;

namespace {

// The message the client reports when a body cannot be decoded into a JSON object; several data
// rows expect it.
const QString invalidAnswer = u"Sunucu geçersiz yanıt döndürdü"_s;

// capture sets at most one field: the decoded object, the API error, or the kind of transport
// failure; all empty is described as "nothing".
struct Outcome {
    std::optional<QJsonObject> value;
    std::optional<ApiException> api;
    std::optional<TransportException::Kind> transport;
};

// Turns a request's outcome into a value so rows can compare failures instead of handling
// exceptions; exceptions of any other type are not caught and leave the test.
QCoro::Task<Outcome> capture(QCoro::Task<QJsonObject> task)
{
    Outcome out;
    try {
        out.value = co_await std::move(task);
    } catch (const ApiException &e) {
        out.api = e;
    } catch (const TransportException &e) {
        out.transport = e.kind();
    }
    co_return out;
}

// Runs capture to completion through test::await, allowing 20000 ms.
Outcome settle(QCoro::Task<QJsonObject> task) { return test::await(capture(std::move(task)), 20000); }

// Used as the message of QVERIFY2 checks, so a failed check shows what came back instead.
QString describe(const Outcome &o)
{
    if (o.value) return u"value "_s + QString::fromUtf8(QJsonDocument(*o.value).toJson(QJsonDocument::Compact));
    if (o.api) return o.api->text();
    if (o.transport) return u"transport failure %1"_s.arg(int(*o.transport));
    return u"nothing"_s;
}

// Maps the operation names used in data rows to the verb the server records: upload is a POST,
// getAbsolute a GET, and the rest are upper-cased, so get gives GET.
QByteArray verbOf(const QString &method)
{
    if (method == u"delete") return "DELETE";
    if (method == u"upload") return "POST";
    if (method == u"getAbsolute") return "GET";
    return method.toUpper().toLatin1();
}

// Starts one of the client's operations on `path` with a representative body.
QCoro::Task<QJsonObject> start(ApiClient &api, const QString &method, const QString &path)
{
    if (method == u"get") return api.get(path);
    if (method == u"post") return api.post(path, QJsonObject{{u"a"_s, 1}});
    if (method == u"patch") return api.patch(path, QJsonObject{{u"a"_s, 1}});
    if (method == u"delete") return api.del(path);
    if (method == u"upload") return api.upload(path, u"file"_s, "bytes", u"post.jpg"_s);
    // Any other name ends up here: the absolute URL is the base plus the path, so the scripted
    // server still sees the same path.
    return api.getAbsolute(api.baseUrl() + path);
}

// Reads a key back from the store synchronously; nullopt when the key is absent.
std::optional<QString> stored(SecureStorage &storage, const QString &key)
{
    return test::await(storage.read(key));
}

// A server that accepts only `validToken` on everything but the refresh endpoint, and counts.
struct Rig {
    ScriptedServer server;
    // Members are initialised in declaration order, so server and storage exist before api takes
    // the server's URL and the store by reference.
    std::unique_ptr<SecureStorage> storage = SecureStorage::inMemory();
    QNetworkAccessManager network;
    ApiClient api{server.baseUrl(), *storage, network};

    // Signs the client in and gives Session a user and an open conversation, so tests can check
    // whether a failed refresh clears them. An empty refresh writes no refresh token at all, which
    // is how a row sets up "no refresh token".
    void signIn(const QString &access, const QString &refresh)
    {
        api.setAccessToken(access);
        test::await(storage->write(u"access_token"_s, access));
        if (!refresh.isEmpty()) test::await(storage->write(u"refresh_token"_s, refresh));
        Session::instance().setUserId(u"u1"_s);
        Session::instance().setOpenConversationId(u"c1"_s);
    }
};

} // namespace

class ApiClientTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Session is a process-wide singleton, so each test function starts from a cleared one.
    void init() { Session::instance().clear(); }

    void urlFor_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("url");
        QTest::newRow("plain") << u"http://h:1"_s << u"/v1/a"_s << u"http://h:1/v1/a"_s;
        QTest::newRow("base with slash") << u"http://h:1/"_s << u"/v1/a"_s << u"http://h:1/v1/a"_s;
        QTest::newRow("path without slash") << u"http://h:1/"_s << u"v1/a"_s << u"http://h:1/v1/a"_s;
        QTest::newRow("double slash path keeps one") << u"http://h:1"_s << u"//v1/a"_s << u"http://h:1//v1/a"_s;
        QTest::newRow("only one trailing slash removed") << u"http://h:1//"_s << u"/v1/a"_s << u"http://h:1//v1/a"_s;
        QTest::newRow("base path and query") << u"https://h/api/"_s << u"/v1/a?x=1"_s << u"https://h/api/v1/a?x=1"_s;
        QTest::newRow("absolute url is appended") << u"http://h"_s << u"http://o/x"_s << u"http://h/http://o/x"_s;
    }
    void urlFor()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        QFETCH(QString, url);
        auto storage = SecureStorage::inMemory();
        QNetworkAccessManager network;
        ApiClient api(base, *storage, network);
        QCOMPARE(api.urlFor(path), url);
    }

    void baseUrlWithTrailingSlashReachesThePath()
    {
        ScriptedServer server;
        auto storage = SecureStorage::inMemory();
        QNetworkAccessManager network;
        ApiClient api(server.baseUrl() + u'/', *storage, network);
        // expect returns the stored expectation by reference, so setting query here makes the
        // match also require x=1 on top of the path.
        server.expect("GET", u"/v1/profile/me"_s, ScriptedAnswer::data(QJsonObject{})).query = u"x=1"_s;
        const Outcome o = settle(api.get(u"/v1/profile/me?x=1"_s));
        QVERIFY2(o.value, qPrintable(describe(o)));
        QVERIFY2(server.clean(), qPrintable(server.problems().join(u'\n')));
    }

    // sent holds the exact body bytes expected on the wire. A post without a body still sends {},
    // while get and a delete without a body send nothing; object keys come out sorted, n before
    // text, in compact form.
    void requestShape_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("withBody");
        QTest::addColumn<QJsonValue>("body");
        QTest::addColumn<QByteArray>("sent");
        const QJsonObject turkish{{u"text"_s, u"Merhaba dünya: ğüşıöç İ"_s}, {u"n"_s, 1.5}};
        const QByteArray turkishUtf8 = u"{\"n\":1.5,\"text\":\"Merhaba dünya: ğüşıöç İ\"}"_s.toUtf8();
        QTest::newRow("get") << u"get"_s << false << QJsonValue() << QByteArray();
        QTest::newRow("post without body") << u"post"_s << false << QJsonValue() << QByteArray("{}");
        QTest::newRow("post utf-8 body") << u"post"_s << true << QJsonValue(turkish) << turkishUtf8;
        QTest::newRow("post list body") << u"post"_s << true << QJsonValue(QJsonArray{1, u"a"_s}) << QByteArray("[1,\"a\"]");
        QTest::newRow("patch") << u"patch"_s << true << QJsonValue(turkish) << turkishUtf8;
        QTest::newRow("delete without body") << u"delete"_s << false << QJsonValue() << QByteArray();
        QTest::newRow("delete with body") << u"delete"_s << true << QJsonValue(QJsonObject{{u"why"_s, u"x"_s}})
                                          << QByteArray("{\"why\":\"x\"}");
    }
    void requestShape()
    {
        QFETCH(QString, method);
        QFETCH(bool, withBody);
        QFETCH(QJsonValue, body);
        QFETCH(QByteArray, sent);
        Rig rig;
        rig.api.setAccessToken(u"tök-1"_s);
        rig.server.expect(verbOf(method), u"/v1/thing"_s, ScriptedAnswer::data(QJsonObject{{u"ok"_s, true}}));

        // The immediately invoked lambda picks the call for the row; get never takes a body, and
        // withBody chooses between the overloads of post and del.
        QCoro::Task<QJsonObject> task = [&] {
            const QString path = u"/v1/thing"_s;
            if (method == u"get") return rig.api.get(path);
            if (method == u"patch") return rig.api.patch(path, body);
            if (method == u"delete") return withBody ? rig.api.del(path, body) : rig.api.del(path);
            return withBody ? rig.api.post(path, body) : rig.api.post(path);
        }();
        const Outcome o = settle(std::move(task));
        QVERIFY2(o.value, qPrintable(describe(o)));
        QCOMPARE(o.value->value(u"data"_s).toObject().value(u"ok"_s), QJsonValue(true));

        QVERIFY2(rig.server.clean(), qPrintable(rig.server.problems().join(u'\n')));
        const RecordedRequest r = rig.server.requests().constFirst();
        // Every verb, even a bodyless GET, carries JSON content-type and accept headers.
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // A non-ASCII token is sent in the Authorization header as its UTF-8 bytes.
        QCOMPARE(r.header("authorization"), u"Bearer tök-1"_s.toUtf8());
        QCOMPARE(r.body, sent);
        // A missing content-length header reads as 0, which equals the empty body expected for get
        // and bodyless delete.
        QVERIFY(r.header("content-length").toInt() == sent.size());
    }

    // The client's token and Session's token move together: setting one value sets both, and
    // nullopt clears both and removes the Authorization header from later requests.
    void accessTokenIsSharedWithSession()
    {
        Rig rig;
        rig.server.setHandler([](const RecordedRequest &) { return ScriptedAnswer::data(QJsonObject{}); });
        QVERIFY(settle(rig.api.get(u"/v1/a"_s)).value);
        QVERIFY(!rig.server.requests().last().hasHeader("authorization"));

        rig.api.setAccessToken(u"t1"_s);
        QCOMPARE(Session::instance().accessToken(), std::optional<QString>(u"t1"_s));
        QVERIFY(settle(rig.api.get(u"/v1/a"_s)).value);
        QCOMPARE(rig.server.requests().last().header("authorization"), QByteArray("Bearer t1"));

        rig.api.setAccessToken(std::nullopt);
        QCOMPARE(Session::instance().accessToken(), std::nullopt);
        QVERIFY(settle(rig.api.get(u"/v1/a"_s)).value);
        QVERIFY(!rig.server.requests().last().hasHeader("authorization"));
    }

    void redirectsKeepTheBearerAtHome_data()
    {
        QTest::addColumn<bool>("sameOrigin");
        QTest::newRow("same origin is followed") << true;
        QTest::newRow("other origin is refused") << false;
    }
    // The first request gets a 302 whose location points at target. On the same host and port the
    // redirect is followed and the bearer goes with it; on another port the client fails with
    // transport kind Other and the other server receives nothing.
    void redirectsKeepTheBearerAtHome()
    {
        QFETCH(bool, sameOrigin);
        Rig rig;
        rig.api.setAccessToken(u"secret"_s);
        // Same host on another port counts as another origin.
        ScriptedServer other; // another port: another origin
        ScriptedServer &target = sameOrigin ? rig.server : other;
        target.setHandler([](const RecordedRequest &) { return ScriptedAnswer::data(QJsonObject{}); });
        // Empty body and empty content type: the answer carries no content-type header.
        ScriptedAnswer moved = ScriptedAnswer::raw(302, {}, {});
        moved.headers.append({"location", (target.baseUrl() + u"/v1/b"_s).toUtf8()});
        rig.server.expect("GET", u"/v1/a"_s, moved);

        const Outcome o = settle(rig.api.get(u"/v1/a"_s));
        if (sameOrigin) {
            QVERIFY2(o.value, qPrintable(describe(o)));
            QCOMPARE(rig.server.requestsTo("GET", u"/v1/b"_s).constFirst().header("authorization"),
                     QByteArray("Bearer secret"));
        } else {
            QCOMPARE(o.transport, std::optional(TransportException::Kind::Other));
            QVERIFY(other.requests().isEmpty());
        }
    }

    // result holds the decoded object on success, the expected message on an error, or a null
    // QVariant when message() must be nullopt.
    void decodesAnswers_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("errorStatus"); // 0: success
        QTest::addColumn<QVariant>("result"); // the object, or the message (null: absent)
        const QByteArray json = "application/json";
        auto obj = [](const char *text) { return QVariant(QJsonDocument::fromJson(text).object()); };

        // A 204 without a body and a 200 with an empty body both decode to an empty object.
        QTest::newRow("204 empty") << 204 << QByteArray() << QByteArray() << 0 << QVariant(QJsonObject{});
        QTest::newRow("200 empty") << 200 << json << QByteArray() << 0 << QVariant(QJsonObject{});
        QTest::newRow("200 object") << 200 << json << QByteArray(R"({"data":{"a":1}})") << 0
                                    << obj(R"({"data":{"a":1}})");
        // When error is an object without a message, the top-level message is not used: message()
        // stays empty although "m" is present.
        QTest::newRow("409 error without message") << 409 << json << QByteArray(R"({"error":{"code":"X"},"message":"m"})")
                                                   << 409 << QVariant();
        QTest::newRow("400 top-level message") << 400 << json << QByteArray(R"({"message":"Geçersiz istek"})") << 400
                                               << QVariant(u"Geçersiz istek"_s);
        QTest::newRow("422 error message wins") << 422 << json << QByteArray(R"({"error":{"message":"a"},"message":"b"})")
                                                << 422 << QVariant(u"a"_s);
        // When error is not an object, the top-level message is used instead.
        QTest::newRow("403 error not an object") << 403 << json << QByteArray(R"({"error":"x","message":"m"})") << 403
                                                 << QVariant(u"m"_s);
        // A non-string message is turned into its text form: 42 gives "42".
        QTest::newRow("404 message as text form") << 404 << json << QByteArray(R"({"message":42})") << 404
                                                  << QVariant(u"42"_s);
        QTest::newRow("404 no message") << 404 << json << QByteArray() << 404 << QVariant();
        // A body that is not a JSON object becomes an ApiException with invalidAnswer as its
        // message, even when the status is 200; the exception then carries that 200.
        QTest::newRow("500 html") << 500 << QByteArray("text/html") << QByteArray("<html><body>Hata</body></html>")
                                  << 500 << QVariant(invalidAnswer);
        QTest::newRow("200 html") << 200 << QByteArray("text/html") << QByteArray("<html></html>") << 200
                                  << QVariant(invalidAnswer);
        QTest::newRow("200 list") << 200 << json << QByteArray("[1]") << 200 << QVariant(invalidAnswer);
        QTest::newRow("201 truncated") << 201 << json << QByteArray(R"({"data":)") << 201 << QVariant(invalidAnswer);
        // Character sets.
        QTest::newRow("latin-1 without charset") << 200 << QByteArray("text/plain") << QByteArray("{\"d\":\"\xE9\"}") << 0
                                                 << QVariant(QJsonObject{{u"d"_s, u"é"_s}});
        QTest::newRow("named charset") << 200 << QByteArray("application/json; charset=iso-8859-9")
                                       << QByteArray("{\"d\":\"\xFD\xF0\xFE\"}") << 0
                                       << QVariant(QJsonObject{{u"d"_s, u"ığş"_s}});
        QTest::newRow("quoted charset, mixed case") << 200 << QByteArray("Application/JSON; Charset=\"UTF-8\"")
                                                    << QByteArray("{\"d\":\"\xC3\xA9\"}") << 0
                                                    << QVariant(QJsonObject{{u"d"_s, u"é"_s}});
        // With no content type at all the body is also read as Latin-1, so the two UTF-8 bytes of
        // é come out as two characters.
        QTest::newRow("no content type is latin-1") << 200 << QByteArray() << QByteArray("{\"d\":\"\xC3\xA9\"}") << 0
                                                    << QVariant(QJsonObject{{u"d"_s, u"Ã©"_s}});
        // application/json without a charset is read as UTF-8, so a lone Latin-1 byte makes the
        // body invalid.
        QTest::newRow("json that is not utf-8") << 200 << json << QByteArray("{\"d\":\"\xE9\"}") << 200
                                                << QVariant(invalidAnswer);
        // An unknown charset makes the whole body unreadable, so even a 400 loses its message and
        // reports invalidAnswer.
        QTest::newRow("unknown charset") << 400 << QByteArray("application/json; charset=x-yok")
                                         << QByteArray(R"({"message":"m"})") << 400 << QVariant(invalidAnswer);
    }
    void decodesAnswers()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(int, errorStatus);
        QFETCH(QVariant, result);
        Rig rig;
        rig.server.expect("GET", u"/v1/x"_s, ScriptedAnswer::raw(status, body, contentType));
        const Outcome o = settle(rig.api.get(u"/v1/x"_s));
        if (errorStatus == 0) {
            QVERIFY2(o.value, qPrintable(describe(o)));
            QCOMPARE(*o.value, result.toJsonObject());
            return;
        }
        QVERIFY2(o.api, qPrintable(describe(o)));
        QCOMPARE(o.api->statusCode(), errorStatus);
        if (result.isNull()) {
            QCOMPARE(o.api->message(), std::nullopt);
            // Without a message, text() falls back to a fixed wording that includes the status,
            // here 409 or 404.
            QCOMPARE(o.api->text(), u"ApiException(%1): İstek başarısız"_s.arg(errorStatus));
        } else {
            QCOMPARE(o.api->message(), std::optional<QString>(result.toString()));
        }
    }

    // getAbsolute decodes differently from relative calls: an empty 200 body is an error rather
    // than {}, and only error.message counts, so a top-level message is ignored.
    void getAbsolute_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<int>("errorStatus"); // 0: success
        QTest::addColumn<QVariant>("result"); // the object, or the message (null: absent)
        const QByteArray json = "application/json";
        QTest::newRow("200 object") << 200 << QByteArray(R"({"version":"0.9.0"})") << json << 0
                                    << QVariant(QJsonObject{{u"version"_s, u"0.9.0"_s}});
        QTest::newRow("200 empty") << 200 << QByteArray() << json << 200 << QVariant(invalidAnswer);
        QTest::newRow("200 list") << 200 << QByteArray("[]") << json << 200 << QVariant(invalidAnswer);
        QTest::newRow("404 error message") << 404 << QByteArray(R"({"error":{"message":"yok"}})") << json << 404
                                           << QVariant(u"yok"_s);
        QTest::newRow("404 top-level message ignored") << 404 << QByteArray(R"({"message":"yok"})") << json << 404
                                                       << QVariant();
        QTest::newRow("500 html has no message") << 500 << QByteArray("<html></html>") << QByteArray("text/html") << 500
                                                 << QVariant();
    }
    void getAbsolute()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        QFETCH(int, errorStatus);
        QFETCH(QVariant, result);
        Rig rig;
        rig.api.setAccessToken(u"secret"_s);
        rig.server.expect("GET", u"/version.json"_s, ScriptedAnswer::raw(status, body, contentType));
        const Outcome o = settle(rig.api.getAbsolute(rig.server.baseUrl() + u"/version.json"_s));
        QVERIFY2(rig.server.clean(), qPrintable(rig.server.problems().join(u'\n')));
        const RecordedRequest r = rig.server.requests().constFirst();
        QCOMPARE(r.header("accept"), QByteArray("application/json"));
        // Even with an access token set, getAbsolute sends no bearer and no content-type.
        QVERIFY(!r.hasHeader("authorization"));
        QVERIFY(!r.hasHeader("content-type"));
        if (errorStatus == 0) {
            QVERIFY2(o.value, qPrintable(describe(o)));
            QCOMPARE(*o.value, result.toJsonObject());
            return;
        }
        QVERIFY2(o.api, qPrintable(describe(o)));
        QCOMPARE(o.api->statusCode(), errorStatus);
        QCOMPARE(o.api->message(), result.isNull() ? std::nullopt : std::optional<QString>(result.toString()));
    }

    void getAbsoluteRefusesOtherSchemes()
    {
        Rig rig;
        // A file URL is rejected as a transport failure of kind Other.
        const Outcome o = settle(rig.api.getAbsolute(u"file:///etc/hostname"_s));
        QCOMPARE(o.transport, std::optional(TransportException::Kind::Other));
    }

    // Three GETs sent with token old each get a 401. The single refresh is delayed 300 ms so all
    // three 401s arrive while it is still pending; each call then retries once with the new token.
    void concurrentUnauthorizedShareOneRefresh()
    {
        Rig rig;
        rig.signIn(u"old"_s, u"r1"_s);
        rig.server.expect("POST", u"/v1/auth/refresh"_s,
                          ScriptedAnswer::data(QJsonObject{{u"accessToken"_s, u"new"_s}, {u"refreshToken"_s, u"r2"_s}})
                              .delayed(300))
            .json = QJsonObject{{u"refreshToken"_s, u"r1"_s}};
        // Any request not carrying Bearer new gets a 401; otherwise the path is echoed as data, so
        // each result can be matched to its own call.
        rig.server.setHandler([](const RecordedRequest &r) {
            if (r.header("authorization") != "Bearer new") return ScriptedAnswer::error(401, u"Yetkisiz"_s);
            return ScriptedAnswer::data(r.path);
        });

        const QStringList paths{u"/v1/a"_s, u"/v1/b"_s, u"/v1/c"_s};
        std::vector<QCoro::Task<Outcome>> tasks;
        // QCoro tasks start running when created, so all three requests are in flight before the
        // first one is awaited.
        for (const QString &p : paths) tasks.push_back(capture(rig.api.get(p)));
        for (size_t i = 0; i < tasks.size(); ++i) {
            const Outcome o = test::await(std::move(tasks[i]), 20000);
            QVERIFY2(o.value, qPrintable(describe(o)));
            QCOMPARE(o.value->value(u"data"_s).toString(), paths.at(qsizetype(i)));
        }

        QVERIFY2(rig.server.clean(), qPrintable(rig.server.problems().join(u'\n')));
        const RecordedRequest refresh = rig.server.requestsTo("POST", u"/v1/auth/refresh"_s).constFirst();
        // The refresh request itself carries the old bearer and JSON headers.
        QCOMPARE(refresh.header("authorization"), QByteArray("Bearer old"));
        QCOMPARE(refresh.header("content-type"), QByteArray("application/json"));
        QCOMPARE(refresh.header("accept"), QByteArray("application/json"));
        for (const QString &p : paths) {
            const auto sent = rig.server.requestsTo("GET", p);
            // Each path is sent exactly twice: the old-token attempt and one retry with the new
            // token.
            QCOMPARE(sent.size(), 2);
            QCOMPARE(sent.at(0).header("authorization"), QByteArray("Bearer old"));
            QCOMPARE(sent.at(1).header("authorization"), QByteArray("Bearer new"));
        }
        // The new access token reaches the client, Session and storage, and the rotated refresh
        // token r2 replaces r1.
        QCOMPARE(rig.api.accessToken(), std::optional<QString>(u"new"_s));
        QCOMPARE(Session::instance().accessToken(), std::optional<QString>(u"new"_s));
        QCOMPARE(stored(*rig.storage, u"access_token"_s), std::optional<QString>(u"new"_s));
        QCOMPARE(stored(*rig.storage, u"refresh_token"_s), std::optional<QString>(u"r2"_s));
    }

    // A finished refresh is not reused: once valid switches to t2, the next 401 starts a second
    // refresh, which again sends r1 because the first answer's empty refreshToken left r1 stored.
    void laterUnauthorizedStartsANewRefresh()
    {
        Rig rig;
        rig.signIn(u"old"_s, u"r1"_s);
        // The first refresh sends no new refresh token, so the second must reuse "r1".
        rig.server.expect("POST", u"/v1/auth/refresh"_s,
                          ScriptedAnswer::data(QJsonObject{{u"accessToken"_s, u"t1"_s}, {u"refreshToken"_s, u""_s}}))
            .json = QJsonObject{{u"refreshToken"_s, u"r1"_s}};
        // Captured by reference, so changing valid later makes t1 stale for the handler.
        QString valid = u"t1"_s;
        rig.server.setHandler([&valid](const RecordedRequest &r) {
            if (r.header("authorization") != "Bearer " + valid.toUtf8()) return ScriptedAnswer::error(401, u"x"_s);
            return ScriptedAnswer::data(QJsonObject{});
        });
        Outcome o = settle(rig.api.get(u"/v1/a"_s));
        QVERIFY2(o.value, qPrintable(describe(o)));
        QCOMPARE(stored(*rig.storage, u"refresh_token"_s), std::optional<QString>(u"r1"_s));

        valid = u"t2"_s;
        rig.server.expect("POST", u"/v1/auth/refresh"_s,
                          ScriptedAnswer::data(QJsonObject{{u"accessToken"_s, u"t2"_s}, {u"refreshToken"_s, u"r2"_s}}))
            .json = QJsonObject{{u"refreshToken"_s, u"r1"_s}};
        o = settle(rig.api.get(u"/v1/a"_s));
        QVERIFY2(o.value, qPrintable(describe(o)));
        QVERIFY2(rig.server.clean(), qPrintable(rig.server.problems().join(u'\n')));
        QCOMPARE(stored(*rig.storage, u"access_token"_s), std::optional<QString>(u"t2"_s));
        QCOMPARE(stored(*rig.storage, u"refresh_token"_s), std::optional<QString>(u"r2"_s));
    }

    // The rows show which 401s refresh: not a 403, and not a 401 from /v1/auth/login,
    // /v1/edge/ping or any path containing /v1/auth/. When a refresh happens, the retry's answer
    // is returned as is even if it is another 401, so one call triggers at most one refresh.
    void refreshTrigger_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("refreshes");
        QTest::addColumn<QString>("message");
        // The resource answers "Yanıt <n>" to its n-th request; a refresh always succeeds.
        QTest::newRow("401 refreshes, retry answer is final") << u"/v1/x"_s << 401 << true << u"Yanıt 2"_s;
        QTest::newRow("403 does not refresh") << u"/v1/x"_s << 403 << false << u"Yanıt 1"_s;
        QTest::newRow("wrong password on login") << u"/v1/auth/login"_s << 401 << false << u"Yanıt 1"_s;
        QTest::newRow("edge path") << u"/v1/edge/ping"_s << 401 << false << u"Yanıt 1"_s;
        QTest::newRow("auth path anywhere") << u"/x/v1/auth/y"_s << 401 << false << u"Yanıt 1"_s;
    }
    void refreshTrigger()
    {
        QFETCH(QString, path);
        QFETCH(int, status);
        QFETCH(bool, refreshes);
        QFETCH(QString, message);
        Rig rig;
        rig.signIn(u"old"_s, u"r1"_s);
        int seen = 0;
        rig.server.setHandler([&](const RecordedRequest &r) {
            if (r.path == u"/v1/auth/refresh")
                return ScriptedAnswer::data(QJsonObject{{u"accessToken"_s, u"new"_s}});
            // seen counts only resource requests, so message n names the n-th of them; the refresh
            // answers separately and is not counted.
            return ScriptedAnswer::error(status, u"Yanıt %1"_s.arg(++seen));
        });
        const Outcome o = settle(rig.api.post(path));
        QVERIFY2(o.api, qPrintable(describe(o)));
        QCOMPARE(o.api->statusCode(), status);
        QCOMPARE(o.api->message(), std::optional<QString>(message));
        QCOMPARE(rig.server.requestsTo("POST", u"/v1/auth/refresh"_s).size(), refreshes ? 1 : 0);
        // With a refresh, the retry shows up as a second POST to the same path, carrying the new
        // bearer.
        QCOMPARE(rig.server.requestsTo("POST", path).size(), refreshes ? 2 : 1);
        if (refreshes) QCOMPARE(rig.server.requests().last().header("authorization"), QByteArray("Bearer new"));
    }

    // A refresh answer without a non-empty string at data.accessToken is treated as no refresh:
    // the original 401 comes back and tokens, storage and Session are left as they were.
    void refreshWithoutAccessTokenKeepsEverything_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("empty data") << QByteArray(R"({"data":{}})");
        QTest::newRow("empty token") << QByteArray(R"({"data":{"accessToken":"","refreshToken":"r9"}})");
        QTest::newRow("null token") << QByteArray(R"({"data":{"accessToken":null}})");
        QTest::newRow("data not an object") << QByteArray(R"({"data":"tok"})");
        QTest::newRow("no data") << QByteArray(R"({"accessToken":"tok"})");
    }
    void refreshWithoutAccessTokenKeepsEverything()
    {
        QFETCH(QByteArray, answer);
        Rig rig;
        rig.signIn(u"old"_s, u"r1"_s);
        rig.server.expect("GET", u"/v1/a"_s, ScriptedAnswer::error(401, u"Oturum yok"_s));
        rig.server.expect("POST", u"/v1/auth/refresh"_s, ScriptedAnswer::raw(200, answer, "application/json"));
        const Outcome o = settle(rig.api.get(u"/v1/a"_s));
        QVERIFY2(o.api, qPrintable(describe(o)));
        QCOMPARE(o.api->statusCode(), 401);
        QCOMPARE(o.api->message(), std::optional<QString>(u"Oturum yok"_s));
        QVERIFY2(rig.server.clean(), qPrintable(rig.server.problems().join(u'\n')));
        QCOMPARE(stored(*rig.storage, u"access_token"_s), std::optional<QString>(u"old"_s));
        QCOMPARE(stored(*rig.storage, u"refresh_token"_s), std::optional<QString>(u"r1"_s));
        QCOMPARE(Session::instance().accessToken(), std::optional<QString>(u"old"_s));
        QCOMPARE(Session::instance().userId(), std::optional<QString>(u"u1"_s));
    }

    // Rows where the refresh fails outright: an error status, a body that is not an object, an
    // empty body, a dropped connection, or an answer slower than the 400 ms limit set below. In
    // each, the original 401 is returned, the DELETE is not retried, and the token, Session's user
    // and conversation and both stored tokens are cleared.
    void failedRefreshForgetsTheSession_data()
    {
        QTest::addColumn<ScriptedAnswer>("answer");
        QTest::newRow("400") << ScriptedAnswer::error(400, u"geçersiz"_s);
        QTest::newRow("401") << ScriptedAnswer::error(401, u"süresi doldu"_s);
        QTest::newRow("500 html") << ScriptedAnswer::raw(500, "<html></html>", "text/html");
        QTest::newRow("200 not an object") << ScriptedAnswer::raw(200, "<html></html>", "text/html");
        QTest::newRow("200 without body") << ScriptedAnswer::raw(200, {}, "application/json");
        QTest::newRow("dropped connection") << ScriptedAnswer::dropped();
        // 1500 ms is well past the 400 ms limits the test sets.
        QTest::newRow("time-out") << ScriptedAnswer::data(QJsonObject{{u"accessToken"_s, u"late"_s}}).delayed(1500);
    }
    void failedRefreshForgetsTheSession()
    {
        QFETCH(ScriptedAnswer, answer);
        Rig rig;
        // Both limits are shortened to 400 ms so the time-out row ends quickly.
        rig.api.setTimeoutsForTesting(Ms(400), Ms(400));
        rig.signIn(u"old"_s, u"r1"_s);
        rig.server.setHandler([&](const RecordedRequest &r) {
            if (r.path == u"/v1/auth/refresh") return answer;
            return ScriptedAnswer::error(401, u"Oturum yok"_s);
        });
        const Outcome o = settle(rig.api.del(u"/v1/a"_s));
        QVERIFY2(o.api, qPrintable(describe(o)));
        QCOMPARE(o.api->statusCode(), 401);
        QCOMPARE(o.api->message(), std::optional<QString>(u"Oturum yok"_s));
        QCOMPARE(rig.server.requestsTo("DELETE", u"/v1/a"_s).size(), 1);
        // At least one refresh request must have been sent.
        QVERIFY(!rig.server.requestsTo("POST", u"/v1/auth/refresh"_s).isEmpty());
        QCOMPARE(rig.api.accessToken(), std::nullopt);
        QCOMPARE(Session::instance().accessToken(), std::nullopt);
        QCOMPARE(Session::instance().userId(), std::nullopt);
        QCOMPARE(Session::instance().openConversationId(), std::nullopt);
        QCOMPARE(stored(*rig.storage, u"access_token"_s), std::nullopt);
        QCOMPARE(stored(*rig.storage, u"refresh_token"_s), std::nullopt);
    }

    void refreshAndTheStore_data()
    {
        QTest::addColumn<QString>("refreshToken"); // stored before; empty: none
        QTest::addColumn<bool>("failReads");
        QTest::addColumn<bool>("failWrites");
        QTest::addColumn<bool>("refreshSent");
        QTest::addColumn<bool>("sessionCleared");
        // signIn stores no refresh token here, so no refresh is sent and the 401 is returned with
        // the session intact.
        QTest::newRow("no refresh token") << QString() << false << false << false << false;
        // A store that cannot be read is treated as holding no refresh token, with the same
        // outcome as above.
        QTest::newRow("unreadable store counts as none") << u"r1"_s << true << false << false << false;
        // The new token cannot be kept: the session ends; the failing deletions are ignored.
        QTest::newRow("unwritable store") << u"r1"_s << false << true << true << true;
    }
    void refreshAndTheStore()
    {
        QFETCH(QString, refreshToken);
        QFETCH(bool, failReads);
        QFETCH(bool, failWrites);
        QFETCH(bool, refreshSent);
        QFETCH(bool, sessionCleared);
        Rig rig;
        rig.signIn(u"old"_s, refreshToken);
        rig.server.setHandler([](const RecordedRequest &r) {
            if (r.path == u"/v1/auth/refresh") return ScriptedAnswer::data(QJsonObject{{u"accessToken"_s, u"new"_s}});
            return ScriptedAnswer::error(401, u"Oturum yok"_s);
        });
        // Failures are switched on only around the call and off again right after, so stored() can
        // read the store afterwards.
        rig.storage->setFailingForTesting(failReads, failWrites);
        const Outcome o = settle(rig.api.get(u"/v1/a"_s));
        rig.storage->setFailingForTesting(false, false);

        QVERIFY2(o.api, qPrintable(describe(o)));
        QCOMPARE(o.api->statusCode(), 401);
        QCOMPARE(rig.server.requestsTo("POST", u"/v1/auth/refresh"_s).size(), refreshSent ? 1 : 0);
        QCOMPARE(rig.server.requestsTo("GET", u"/v1/a"_s).size(), 1);
        const auto token = sessionCleared ? std::nullopt : std::optional<QString>(u"old"_s);
        QCOMPARE(rig.api.accessToken(), token);
        QCOMPARE(Session::instance().accessToken(), token);
        QCOMPARE(Session::instance().userId(), sessionCleared ? std::nullopt : std::optional<QString>(u"u1"_s));
        // The stored access token stays old in every row: the first two never touch the store, and
        // in the unwritable row its deletion fails.
        QCOMPARE(stored(*rig.storage, u"access_token"_s), std::optional<QString>(u"old"_s));
    }

    // A GET first opens a connection; the upload must then arrive on a different TCP connection
    // and carry exactly one multipart part.
    void uploadSendsOneFilePartOnItsOwnConnection()
    {
        Rig rig;
        rig.api.setAccessToken(u"tok"_s);
        rig.server.expect("GET", u"/v1/profile/me"_s, ScriptedAnswer::data(QJsonObject{}));
        rig.server.expect("POST", u"/v1/profile/photos"_s, ScriptedAnswer::data(QJsonObject{{u"url"_s, u"/p/1.jpg"_s}}));
        QVERIFY(settle(rig.api.get(u"/v1/profile/me"_s)).value);

        // The bytes contain a NUL, a CRLF and a line starting with two dashes, so truncation or
        // mis-framing of the part would change the content.
        static const char image[] = "\xFF\xD8\xFF\x00\r\n--x\r\nbinary";
        // Subtracting 1 drops only the literal's terminating NUL and keeps the embedded one.
        const QByteArray bytes(image, sizeof image - 1); // with its NUL and line breaks
        const Outcome o = settle(rig.api.upload(u"/v1/profile/photos"_s, u"photo"_s, bytes, u"photo.jpg"_s));
        QVERIFY2(o.value, qPrintable(describe(o)));
        QCOMPARE(o.value->value(u"data"_s).toObject().value(u"url"_s).toString(), u"/p/1.jpg"_s);
        QVERIFY2(rig.server.clean(), qPrintable(rig.server.problems().join(u'\n')));

        const RecordedRequest get = rig.server.requests().at(0);
        const RecordedRequest up = rig.server.requests().at(1);
        QVERIFY(up.connection != get.connection);
        QCOMPARE(up.header("accept"), QByteArray("application/json"));
        QCOMPARE(up.header("authorization"), QByteArray("Bearer tok"));
        const QByteArray type = up.header("content-type");
        QVERIFY2(type.startsWith("multipart/form-data; boundary="), type.constData());
        QByteArray boundary = type.mid(type.indexOf('=') + 1);
        // The boundary parameter may be quoted; the quotes are not part of the delimiter.
        if (boundary.startsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);

        // --B CRLF headers CRLF CRLF content CRLF --B-- CRLF
        QList<QByteArray> parts;
        const QByteArray delimiter = "--" + boundary;
        QVERIFY(up.body.startsWith(delimiter + "\r\n"));
        QVERIFY(up.body.trimmed().endsWith(delimiter + "--"));
        // inner runs from just after the opening delimiter and its CRLF up to the closing
        // delimiter: part headers, blank line, content and the CRLF before the closing delimiter.
        const QByteArray inner = up.body.mid(delimiter.size() + 2, up.body.lastIndexOf(delimiter + "--") -
                                                                        delimiter.size() - 2);
        QVERIFY2(!inner.contains(delimiter), "exactly one part");
        const qsizetype split = inner.indexOf("\r\n\r\n");
        const QByteArray headers = inner.left(split).toLower();
        // Skips the 4-byte blank line and drops the 2-byte CRLF before the closing delimiter: with
        // split 40 and an inner size of 60, content is 60 - 40 - 4 - 2 = 14 bytes.
        const QByteArray content = inner.mid(split + 4, inner.size() - split - 4 - 2);
        QVERIFY2(headers.contains("content-disposition: form-data; name=\"photo\"; filename=\"photo.jpg\""),
                 headers.constData());
        QVERIFY2(headers.contains("content-type: application/octet-stream"), headers.constData());
        QCOMPARE(content, bytes);
    }

    // There is no handler, so a refresh request would be unexpected and show up in problems();
    // clean() therefore confirms an upload's 401 is returned without refreshing, and the token is
    // kept.
    void uploadUnauthorizedIsNotRefreshed()
    {
        Rig rig;
        rig.signIn(u"old"_s, u"r1"_s);
        rig.server.expect("POST", u"/v1/uploads"_s, ScriptedAnswer::error(401, u"Oturum süresi doldu"_s));
        const Outcome o = settle(rig.api.upload(u"/v1/uploads"_s, u"file"_s, "img", u"post.jpg"_s));
        QVERIFY2(o.api, qPrintable(describe(o)));
        QCOMPARE(o.api->statusCode(), 401);
        QCOMPARE(o.api->message(), std::optional<QString>(u"Oturum süresi doldu"_s));
        QVERIFY2(rig.server.clean(), qPrintable(rig.server.problems().join(u'\n')));
        QCOMPARE(rig.api.accessToken(), std::optional<QString>(u"old"_s));
    }

    // The rows show two kinds of limit: get, post, patch and getAbsolute limit the whole exchange,
    // so a trickled body times out, while delete and upload are limited only until the response
    // head, after which a slow body still completes.
    void timeouts_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("slowHead"); // else: the head at once, the body trickled
        QTest::addColumn<bool>("timesOut");
        QTest::newRow("get, slow head") << u"get"_s << true << true;
        QTest::newRow("get, slow body") << u"get"_s << false << true;
        QTest::newRow("post, slow body") << u"post"_s << false << true;
        QTest::newRow("patch, slow body") << u"patch"_s << false << true;
        QTest::newRow("getAbsolute, slow body") << u"getAbsolute"_s << false << true;
        QTest::newRow("delete, slow head") << u"delete"_s << true << true;
        QTest::newRow("delete, slow body") << u"delete"_s << false << false;
        QTest::newRow("upload, slow head") << u"upload"_s << true << true;
        QTest::newRow("upload, slow body") << u"upload"_s << false << false;
    }
    void timeouts()
    {
        QFETCH(QString, method);
        QFETCH(bool, slowHead);
        QFETCH(bool, timesOut);
        Rig rig;
        rig.api.setTimeoutsForTesting(Ms(400), Ms(400));
        // About 1.3 s either way: well past the limits.
        ScriptedAnswer answer = ScriptedAnswer::data(u"0123456789012345678901"_s);
        if (slowHead)
            answer.delayed(1300);
        else
            answer.trickled(40);
        rig.server.expect(verbOf(method), u"/v1/slow"_s, answer);

        QElapsedTimer clock;
        clock.start();
        const Outcome o = settle(start(rig.api, method, u"/v1/slow"_s));
        if (timesOut) {
            QCOMPARE(o.transport, std::optional(TransportException::Kind::Timeout));
            // Under 1000 ms shows the 400 ms limit ended the request, not the roughly 1.3 s
            // answer.
            QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        } else {
            QVERIFY2(o.value, qPrintable(describe(o)));
            QCOMPARE(o.value->value(u"data"_s).toString(), u"0123456789012345678901"_s);
        }
    }

    void productionLimitIs15Seconds_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<bool>("runsAfterHead");
        QTest::newRow("get: whole exchange") << u"get"_s << true;
        QTest::newRow("delete: until the head") << u"delete"_s << false;
    }
    // Without test limits the client arms a single-shot 15 s timer named requestLimit on the
    // reply; get keeps it running after the head arrives, delete stops it then.
    void productionLimitIs15Seconds()
    {
        QFETCH(QString, method);
        QFETCH(bool, runsAfterHead);
        Rig rig;
        rig.server.expect(verbOf(method), u"/v1/x"_s, ScriptedAnswer::data(u"01234567890123456789"_s).trickled(40));
        QCoro::Task<Outcome> task = capture(start(rig.api, method, u"/v1/x"_s));
        QVERIFY(rig.server.waitForRequests(1));
        // The reply is a child of the network manager, and the limit timer a child of the reply.
        QNetworkReply *reply = rig.network.findChild<QNetworkReply *>();
        QVERIFY(reply);
        auto *limit = reply->findChild<QTimer *>(u"requestLimit"_s);
        QVERIFY(limit);
        QCOMPARE(limit->intervalAsDuration(), Ms(15000));
        QVERIFY(limit->isSingleShot());
        // Waits until the response head is visible on the reply, then checks whether the limit
        // timer still runs.
        QVERIFY(QTest::qWaitFor([&] { return reply->rawHeader("content-type") == "application/json"; }));
        QCOMPARE(limit->isActive(), runsAfterHead);
        // The trickled answer takes roughly 1.2 s, far inside the 15 s limit, so it still
        // succeeds.
        const Outcome o = test::await(std::move(task), 20000);
        QVERIFY2(o.value, qPrintable(describe(o)));
    }

    // Each operation is tried against a refused port and against a server that drops the
    // connection; one extra row uses a host name that never resolves.
    void transportFailures_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<TransportException::Kind>("kind");
        for (const QString &m : {u"get"_s, u"post"_s, u"patch"_s, u"delete"_s, u"upload"_s, u"getAbsolute"_s}) {
            QTest::addRow("%s refused", qPrintable(m)) << m << u"refused"_s << TransportException::Kind::Refused;
            QTest::addRow("%s dropped", qPrintable(m)) << m << u"dropped"_s << TransportException::Kind::Reset;
        }
        QTest::newRow("get unknown host") << u"get"_s << u"unknown host"_s << TransportException::Kind::HostLookup;
    }
    void transportFailures()
    {
        QFETCH(QString, method);
        QFETCH(QString, failure);
        QFETCH(TransportException::Kind, kind);
        Rig rig;
        rig.signIn(u"old"_s, u"r1"_s);
        // The rig's own server drops every connection, which gives the dropped rows their failure.
        rig.server.setHandler([](const RecordedRequest &) { return ScriptedAnswer::dropped(); });
        QString base = rig.server.baseUrl();
        if (failure == u"refused") {
            // closed goes out of scope at the end of this block, so its port is no longer
            // listening when the client connects.
            QTcpServer closed; // a port that was just free and is closed again
            QVERIFY(closed.listen(QHostAddress::LocalHost));
            base = u"http://127.0.0.1:%1"_s.arg(closed.serverPort());
        } else if (failure == u"unknown host") {
            base = u"http://tolami-test.invalid"_s; // reserved: never resolves
        }
        // A separate client on the chosen base shares the rig's store and network manager; only
        // the dropped rows reach the rig's server.
        ApiClient api(base, *rig.storage, rig.network);
        api.setAccessToken(u"old"_s);
        const Outcome o = settle(start(api, method, u"/v1/x"_s));
        QCOMPARE(o.transport, std::optional(kind));
        // A transport failure never triggers a refresh and leaves the access token as it was.
        QVERIFY(rig.server.requestsTo("POST", u"/v1/auth/refresh"_s).isEmpty());
        QCOMPARE(api.accessToken(), std::optional<QString>(u"old"_s));
    }
};

TOLAMI_TEST_MAIN(ApiClientTest)
#include "api_client_test.moc"
