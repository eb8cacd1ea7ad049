// The lenient JSON reading rules every record factory relies on.

#include "core/json_read.h"
#include "test_main.h"

#include <QJsonDocument>

using namespace Qt::Literals::StringLiterals;

namespace {

// Reads key "v" of `object` with the named reader; the result as text ("<absent>" for absent).
QString readAs(const QString &reader, const QJsonObject &object)
{
    // Compact JSON lets objects and lists compare as one-line text, such as {"a":1}.
    const auto compact = [](const auto &v) { return QString::fromUtf8(QJsonDocument(v).toJson(QJsonDocument::Compact)); };
    // The readers use fixed fallbacks of "fb" for text, 7 for integer and 0.25 for number, so a
    // row's result shows when the default was taken.
    if (reader == u"optText") return json::optText(object, u"v").value_or(u"<absent>"_s);
    if (reader == u"text") return json::text(object, u"v", u"fb"_s);
    if (reader == u"nonEmptyText") return json::nonEmptyText(object, u"v").value_or(u"<absent>"_s);
    if (reader == u"integer") return QString::number(json::integer(object, u"v", 7));
    if (reader == u"optInteger") {
        const auto i = json::optInteger(object, u"v");
        return i ? QString::number(*i) : u"<absent>"_s;
    }
    if (reader == u"number") return QString::number(json::number(object, u"v", 0.25));
    if (reader == u"flag") return json::flag(object, u"v") ? u"true"_s : u"false"_s;
    if (reader == u"object") return compact(json::object(object, u"v"));
    if (reader == u"list") return compact(json::list(object, u"v"));
    if (reader == u"textList") return json::textList(object, u"v").join(u'|');
    if (reader == u"asObject") return compact(json::asObject(object.value(u"v")));
    // An unknown reader name in a row aborts the run.
    qFatal("unknown reader");
}

} // namespace

class JsonReadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void reads_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QByteArray>("value"); // the JSON of key "v"; empty: key missing
        QTest::addColumn<QString>("result");   // empty with `throws`
        QTest::addColumn<bool>("throws");

        // row expects a result; fails expects json::TypeError and leaves the result empty.
        auto row = [](const char *name, const char *reader, const char *value, const QString &result) {
            QTest::newRow(name) << QString::fromLatin1(reader) << QByteArray(value) << result << false;
        };
        auto fails = [](const char *name, const char *reader, const char *value) {
            QTest::newRow(name) << QString::fromLatin1(reader) << QByteArray(value) << QString() << true;
        };

        // Text form of any value.
        row("text of string", "optText", R"("Çağrı")", u"Çağrı"_s);
        row("text of 42", "optText", "42", u"42"_s);
        row("text of 1.5", "optText", "1.5", u"1.5"_s);
        row("text of 0.1", "optText", "0.1", u"0.1"_s);
        // Negative zero is written as "0".
        row("text of -0", "optText", "-0", u"0"_s);
        row("text of -7", "optText", "-7", u"-7"_s);
        row("text of 1e3", "optText", "1e3", u"1000"_s);
        // A double would round 2^53+1 to 9007199254740992, so the exact digits show that integers
        // are kept beyond double precision.
        row("text of an integer beyond 2^53", "optText", "9007199254740993", u"9007199254740993"_s);
        row("text of a 64-bit id", "optText", "1234567890123456789", u"1234567890123456789"_s);
        // 1e20 is beyond the 64-bit range, yet it is written out in full digits with no exponent.
        row("text of 1e20", "optText", "1e20", u"100000000000000000000"_s);
        row("text of true", "optText", "true", u"true"_s);
        row("text of false", "optText", "false", u"false"_s);
        row("text of object", "optText", R"({"a":1})", uR"({"a":1})"_s);
        row("text of list", "optText", R"([1,"x"])", uR"([1,"x"])"_s);
        row("text of null", "optText", "null", u"<absent>"_s);
        row("text of missing", "optText", "", u"<absent>"_s);
        row("text default for null", "text", "null", u"fb"_s);
        row("text default for missing", "text", "", u"fb"_s);
        // nonEmptyText treats an empty string as absent but keeps "0".
        row("non-empty text of empty", "nonEmptyText", R"("")", u"<absent>"_s);
        row("non-empty text of 0", "nonEmptyText", "0", u"0"_s);

        // Integers truncate toward zero; missing/null give the default; other types fail.
        row("integer 42", "integer", "42", u"42"_s);
        // Truncation goes toward zero: 2.9 gives 2 and -2.9 gives -2.
        row("integer 2.9", "integer", "2.9", u"2"_s);
        row("integer -2.9", "integer", "-2.9", u"-2"_s);
        row("integer beyond 2^53 stays exact", "integer", "9007199254740993", u"9007199254740993"_s);
        // 1e30 clamps to the largest 64-bit value, 9223372036854775807.
        row("integer 1e30 saturates", "integer", "1e30", u"9223372036854775807"_s);
        row("integer null", "integer", "null", u"7"_s);
        row("integer missing", "integer", "", u"7"_s);
        row("optInteger missing", "optInteger", "", u"<absent>"_s);
        fails("integer of text", "integer", R"("42")");
        fails("integer of true", "integer", "true");
        fails("integer of object", "integer", "{}");
        fails("optInteger of list", "optInteger", "[]");
        row("number 1.5", "number", "1.5", u"1.5"_s);
        row("number null", "number", "null", u"0.25"_s);
        fails("number of text", "number", R"("1.5")");

        // Flags: only JSON true.
        row("flag true", "flag", "true", u"true"_s);
        row("flag false", "flag", "false", u"false"_s);
        // Only JSON true counts as a flag; 1 and the string "true" read as false.
        row("flag 1", "flag", "1", u"false"_s);
        row("flag \"true\"", "flag", R"("true")", u"false"_s);
        row("flag null", "flag", "null", u"false"_s);
        row("flag missing", "flag", "", u"false"_s);

        // Objects and lists.
        row("object", "object", R"({"a":1})", uR"({"a":1})"_s);
        row("object null", "object", "null", u"{}"_s);
        row("object missing", "object", "", u"{}"_s);
        fails("object of list", "object", "[]");
        fails("object of text", "object", R"("x")");
        row("list", "list", "[1,2]", u"[1,2]"_s);
        row("list null", "list", "null", u"[]"_s);
        fails("list of object", "list", "{}");
        fails("list of number", "list", "3");
        // Each element is turned into text and nulls are dropped: [1,"a",null,true] becomes
        // 1|a|true.
        row("text list skips nulls", "textList", R"([1,"a",null,true])", u"1|a|true"_s);
        fails("text list of text", "textList", R"("a")");
        row("asObject", "asObject", R"({"b":2})", uR"({"b":2})"_s);
        fails("asObject of list", "asObject", "[]");
        // asObject has no default, so null fails here, whereas object gives {}.
        fails("asObject of null", "asObject", "null");
    }
    void reads()
    {
        QFETCH(QString, reader);
        QFETCH(QByteArray, value);
        QFETCH(QString, result);
        QFETCH(bool, throws);
        // An empty value builds "{}" so the key is missing; otherwise the value is wrapped as
        // {"v":...}.
        const QByteArray doc = value.isEmpty() ? QByteArray("{}") : "{\"v\":" + value + "}";
        QJsonParseError error{};
        const QJsonObject object = QJsonDocument::fromJson(doc, &error).object();
        // A malformed row would parse to an empty object and silently test the missing-key case
        // instead.
        QCOMPARE(error.error, QJsonParseError::NoError);

        if (throws) {
            QVERIFY_THROWS_EXCEPTION(json::TypeError, readAs(reader, object));
            return;
        }
        QCOMPARE(readAs(reader, object), result);
    }

    void typeErrorNamesTheKey()
    {
        try {
            // The string "x" is not an integer, so the TypeError must carry the key "age".
            json::integer(QJsonObject{{u"age"_s, u"x"_s}}, u"age");
            QFAIL("no exception");
        } catch (const json::TypeError &e) {
            QCOMPARE(e.key(), u"age"_s);
        }
    }
};

TOLAMI_TEST_MAIN(JsonReadTest)
#include "json_read_test.moc"
