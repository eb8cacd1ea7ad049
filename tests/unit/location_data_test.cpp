/*
 * Unit tests for LocationData: Turkish-aware folding and comparison, row parsing for Country, City
 * and Province, whole-document parsing, lookups and the asynchronous load. The load tests wrap
 * each task in settle, so QCoro::waitFor returns a Loaded value whether the load succeeds or
 * throws. Most load tests install their own reader through setReaderForTesting. cleanup passes an
 * empty reader after every test function, and shippedCatalogue loads with no reader installed.
 */
#include "services/location_data.h"
#include "test_main.h"

#include <QAtomicInt>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The outcome of one load. settle sets data on success, or leaves data null and sets error to the
// exception text.
struct Loaded {
    LocationData::Ptr data;
    QString error;
};

// Awaits a load and turns a failure into a value, so that a test can wait for either.
QCoro::Task<Loaded> settle(QCoro::Task<LocationData::Ptr> task)
{
    // The awaited value goes into a named variable first: g++ 12 destroys a co_await result
    // twice when it initialises an aggregate member directly.
    LocationData::Ptr data;
    // Only LocationDataError is turned into a value; any other exception still leaves settle and
    // reaches waitFor.
    try {
        data = co_await std::move(task);
    } catch (const LocationDataError &e) {
        co_return Loaded{nullptr, QString::fromUtf8(e.what())};
    }
    co_return Loaded{std::move(data), {}};
}

// Builds a row for the City and Province checks. Text that is not a JSON array gives an empty
// array, because QJsonDocument::array() returns one for object and invalid documents.
QJsonValue row(const char *json) { return QJsonDocument::fromJson(json).array(); }

// Two countries, cities for DE only (Berlin before Münih), and one Turkish province. lookups
// relies on TR having no cities, and the reader tests return this document.
const QByteArray smallDocument = R"({
  "countries": [["TR","Türkiye","Turkey",39,35,"Ankara"], ["DE","Almanya","Germany",51,9,"Berlin"]],
  "cities": {"DE": [["Berlin",52.5,13.4], ["Münih",48.1,11.6]]},
  "trProvinces": [["34","İstanbul",["Adalar","Beşiktaş"]]]
})";

} // namespace

class LocationDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup() { LocationData::setReaderForTesting({}); }

    void foldTr_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("folded");
        QTest::newRow("dotless capital I and Ğ") << u"IĞDIR"_s << u"igdir"_s;
        QTest::newRow("Ş and ı") << u"Şanlıurfa"_s << u"sanliurfa"_s;
        QTest::newRow("Ç") << u"Çanakkale"_s << u"canakkale"_s;
        QTest::newRow("dotted capital İ is one character") << u"İzmir"_s << u"izmir"_s;
        QTest::newRow("ö ü and circumflexes") << u"Öküz ÂLÎ Ûmit"_s << u"okuz ali umit"_s;
        QTest::newRow("other accents stay") << u"Éze Ñandú"_s << u"éze ñandú"_s;
        // U+10400 DESERET CAPITAL LONG I lower-cases to U+10428 as one character.
        QTest::newRow("surrogate pair lower-cased whole") << u"\U00010400x"_s << u"\U00010428x"_s;
        QTest::newRow("emoji untouched") << u"Ş😀"_s << u"s😀"_s;
        QTest::newRow("lone surrogate kept") << QString(QChar(0xD800)) + u"A"_s << QString(QChar(0xD800)) + u"a"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void foldTr()
    {
        QFETCH(QString, text);
        QFETCH(QString, folded);
        QCOMPARE(LocationData::foldTr(text), folded);
    }

    // The expected signs follow the folded forms. Çorum folds to corum, which comes after cide.
    // Ödemiş folds to odemis, which comes before ordu because d < r. é (U+00E9) is above every
    // ASCII letter, so Ézé sorts after Ezz at its first character.
    void compareTr_data()
    {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<int>("sign");
        QTest::newRow("Cide before Çorum") << u"Cide"_s << u"Çorum"_s << -1;
        QTest::newRow("Ödemiş before Ordu") << u"Ödemiş"_s << u"Ordu"_s << -1;
        QTest::newRow("Ordu after Ödemiş") << u"Ordu"_s << u"Ödemiş"_s << 1;
        QTest::newRow("same fold is equal") << u"IĞDIR"_s << u"Iğdır"_s << 0;
        QTest::newRow("prefix first") << u"Van"_s << u"Vanadzor"_s << -1;
        QTest::newRow("é after plain letters") << u"Ézé"_s << u"Ezz"_s << 1;
        // Code-unit order, not code-point order: a surrogate (D83D) sorts below U+FF41.
        QTest::newRow("utf-16 units") << u"😀"_s << u"ａ"_s << -1;
    }
    void compareTr()
    {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(int, sign);
        const int r = LocationData::compareTr(a, b);
        // Only the sign is checked, so any negative or positive magnitude passes; (r > 0) - (r <
        // 0) maps r to -1, 0 or 1.
        QCOMPARE((r > 0) - (r < 0), sign);
    }

    void sortedWithCompareTr()
    {
        QStringList names{u"Ordu"_s, u"Çorum"_s, u"Ödemiş"_s, u"Cide"_s, u"Zonguldak"_s, u"İzmir"_s, u"Iğdır"_s};
        // The folded keys sort as cide, corum, igdir, izmir, odemis, ordu, zonguldak. stable_sort
        // keeps names with equal folds in input order.
        std::stable_sort(names.begin(), names.end(),
                         [](const QString &a, const QString &b) { return LocationData::compareTr(a, b) < 0; });
        // Only the two ends are compared; Iğdır and İzmir at positions 2 and 3 are left unchecked.
        QCOMPARE(names.mid(0, 2), (QStringList{u"Cide"_s, u"Çorum"_s}));
        QCOMPARE(names.mid(4), (QStringList{u"Ödemiş"_s, u"Ordu"_s, u"Zonguldak"_s}));
    }

    // The rows require at least five items, with a number or null in items 3 and 4, so "39" as
    // text fails. An empty or null sixth item means no capital, and items past the sixth are
    // ignored. Text fields take the JSON text form of other values: 6 becomes "6", null becomes
    // "", true becomes "true".
    void countryRow_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("fields"); // code, name, second name, capital or "-"
        QTest::newRow("six items") << QByteArray(R"(["TR","Türkiye","Turkey",39,35,"Ankara"])") << true
                                   << QStringList{u"TR"_s, u"Türkiye"_s, u"Turkey"_s, u"Ankara"_s};
        QTest::newRow("five items: no capital") << QByteArray(R"(["AQ","Antarktika","Antarctica",null,null])")
                                                << true << QStringList{u"AQ"_s, u"Antarktika"_s, u"Antarctica"_s, u"-"_s};
        QTest::newRow("empty capital: none") << QByteArray(R"(["X1","A","B",1,2,""])") << true
                                             << QStringList{u"X1"_s, u"A"_s, u"B"_s, u"-"_s};
        QTest::newRow("null capital: none") << QByteArray(R"(["X1","A","B",1,2,null,"more"])") << true
                                            << QStringList{u"X1"_s, u"A"_s, u"B"_s, u"-"_s};
        QTest::newRow("text forms") << QByteArray(R"([6,null,true,1.5,-2,7])") << true
                                    << QStringList{u"6"_s, u""_s, u"true"_s, u"7"_s};
        QTest::newRow("four items") << QByteArray(R"(["TR","Türkiye","Turkey",39])") << false << QStringList{};
        QTest::newRow("text where a number belongs") << QByteArray(R"(["TR","Türkiye","Turkey","39",35])") << false
                                                     << QStringList{};
        QTest::newRow("not an array") << QByteArray(R"({"code":"TR"})") << false << QStringList{};
    }
    void countryRow()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, ok);
        QFETCH(QStringList, fields);
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        // An object document is passed as an object value, so the "not an array" row reaches
        // fromRow as an object and not as an empty array.
        const QJsonValue value = doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object());
        if (!ok) {
            QVERIFY_THROWS_EXCEPTION(LocationDataError, Country::fromRow(value));
            return;
        }
        const Country c = Country::fromRow(value);
        QCOMPARE(c.code, fields[0]);
        QCOMPARE(c.name, fields[1]);
        QCOMPARE(c.altName, fields[2]);
        // "-" in fields stands for no capital, so has_value must be false in exactly those rows.
        QCOMPARE(c.capital.has_value(), fields[3] != u"-"_s);
        if (c.capital) QCOMPARE(*c.capital, fields[3]);
    }

    void cityAndProvinceRows()
    {
        // A City row needs three items and a numeric or null second item. A null name gives a null
        // QString.
        QCOMPARE(City::fromRow(row(R"(["Berlin",52.5,null])")).name, u"Berlin"_s);
        QCOMPARE(City::fromRow(row(R"([null,1,2])")).name, QString());
        QVERIFY_THROWS_EXCEPTION(LocationDataError, City::fromRow(row(R"(["Berlin",52.5])")));
        QVERIFY_THROWS_EXCEPTION(LocationDataError, City::fromRow(row(R"(["Berlin","52.5",13])")));
        QVERIFY_THROWS_EXCEPTION(LocationDataError, City::fromRow(QJsonValue(u"Berlin"_s)));

        // A Province id and its district names use the same text forms as Country: 6 becomes "6",
        // a null district becomes an empty string and 7 becomes "7".
        const Province p = Province::fromRow(row(R"([6,"Ankara",["Çankaya",null,7]])"));
        QCOMPARE(p.id, u"6"_s);
        QCOMPARE(p.districts, (QStringList{u"Çankaya"_s, QString(), u"7"_s}));
        // A null district list gives no districts; a string in that place throws.
        QVERIFY(Province::fromRow(row(R"(["06","Ankara",null])")).districts.isEmpty());
        QVERIFY_THROWS_EXCEPTION(LocationDataError, Province::fromRow(row(R"(["06","Ankara"])")));
        QVERIFY_THROWS_EXCEPTION(LocationDataError, Province::fromRow(row(R"(["06","Ankara","Çankaya"])")));
    }

    // Each document breaks one rule. The last row shows that one bad row anywhere fails the whole
    // parse and no partial result is returned.
    void parseFailures_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("not JSON") << QByteArray("{\"countries\": [");
        QTest::newRow("top level array") << QByteArray("[]");
        QTest::newRow("countries not an array") << QByteArray(R"({"countries": {}})");
        QTest::newRow("cities not an object") << QByteArray(R"({"cities": []})");
        QTest::newRow("cities of a code not an array") << QByteArray(R"({"cities": {"DE": "Berlin"}})");
        QTest::newRow("row not an array") << QByteArray(R"({"trProvinces": ["34"]})");
        QTest::newRow("short row deep in the list")
            << QByteArray(R"({"countries": [["TR","Türkiye","Turkey",39,35], ["DE","Almanya"]]})");
    }
    void parseFailures()
    {
        QFETCH(QByteArray, document);
        QVERIFY_THROWS_EXCEPTION(LocationDataError, LocationData::parse(document));
    }

    void missingMembersAreEmpty()
    {
        // A document with none of the three members parses to empty lists and does not throw.
        const LocationData d = LocationData::parse("{}");
        QVERIFY(d.countries.isEmpty());
        QVERIFY(d.cities.isEmpty());
        QVERIFY(d.trProvinces.isEmpty());
    }

    void lookups()
    {
        LocationData d = LocationData::parse(smallDocument);
        // A second TR is appended after parsing, which shows that countryByCode returns the first
        // match.
        d.countries.append(Country{u"TR"_s, u"Second"_s, {}, {}});
        QCOMPARE(d.countryByCode(u"TR"_s)->name, u"Türkiye"_s); // first in document order
        // Codes are compared case-sensitively. An empty code or nullopt finds nothing.
        QVERIFY(!d.countryByCode(u"tr"_s));
        QVERIFY(!d.countryByCode(QString()));
        QVERIFY(!d.countryByCode(std::nullopt));
        QCOMPARE(d.citiesOf(u"DE"_s).size(), 2);
        // citiesOf keeps document order, so Münih stays at index 1.
        QCOMPARE(d.citiesOf(u"DE"_s).at(1).name, u"Münih"_s);
        QVERIFY(d.citiesOf(u"TR"_s).isEmpty());
        QVERIFY(d.citiesOf(std::nullopt).isEmpty());
    }

    // The shipped catalogue has the shape the program reads and the content it relies on.
    void shippedCatalogue()
    {
        QElapsedTimer timer;
        timer.start();
        // waitFor runs the event loop until the whole load, with the read and the parse, has
        // finished.
        const Loaded r = QCoro::waitFor(settle(LocationData::load()));
        QVERIFY2(r.data, qPrintable(r.error));
        qInfo("catalogue read and parsed in %lld ms", timer.elapsed());
        // The province count must match exactly; the city and country counts are only lower
        // bounds.
        QCOMPARE(r.data->trProvinces.size(), 81);
        for (const Province &p : r.data->trProvinces) QVERIFY2(!p.districts.isEmpty(), qPrintable(p.name));
        QCOMPARE(r.data->countryByCode(u"TR"_s)->name, u"Türkiye"_s);
        QCOMPARE(r.data->countryByCode(u"TR"_s)->altName, u"Turkey"_s);
        QVERIFY(r.data->citiesOf(u"AT"_s).size() > 5);
        QVERIFY(r.data->countries.size() > 240);
    }

    // Overlapping callers share one read off the UI thread; later callers get the same catalogue.
    void singleFlight()
    {
        // The reader counts its calls and records its thread. The 50 ms sleep keeps the first read
        // running while the second load starts, so that load has to join the first.
        QAtomicInt reads;
        QThread *readerThread = nullptr;
        LocationData::setReaderForTesting([&] {
            reads.fetchAndAddOrdered(1);
            readerThread = QThread::currentThread();
            QThread::msleep(50);
            return smallDocument;
        });
        // Both tasks are started before either is awaited, which makes their loads overlap.
        auto first = settle(LocationData::load());
        auto second = settle(LocationData::load());
        const Loaded a = QCoro::waitFor(std::move(first));
        const Loaded b = QCoro::waitFor(std::move(second));
        QVERIFY(a.data);
        // The pointers are compared, so both callers must hold the same shared catalogue object.
        QCOMPARE(b.data, a.data);
        QCOMPARE(reads.loadAcquire(), 1);
        QVERIFY(readerThread != QThread::currentThread());

        // Once the first load has finished, a new load returns the stored catalogue without
        // calling the reader.
        const Loaded c = QCoro::waitFor(settle(LocationData::load()));
        QCOMPARE(c.data, a.data);
        QCOMPARE(reads.loadAcquire(), 1);
    }

    // A failure reaches every waiting caller and is not kept: the next load reads again.
    void failureLeavesNoTrace()
    {
        QAtomicInt reads;
        // The reader runs on another thread, so the switch is atomic.
        QAtomicInt failing = 1;
        LocationData::setReaderForTesting([&] {
            reads.fetchAndAddOrdered(1);
            QThread::msleep(20);
            // The exception is thrown on the reader thread, yet settle catches it in both waiting
            // tasks.
            if (failing.loadAcquire()) throw LocationDataError(u"missing asset"_s);
            return smallDocument;
        });
        auto first = settle(LocationData::load());
        auto second = settle(LocationData::load());
        const Loaded a = QCoro::waitFor(std::move(first));
        const Loaded b = QCoro::waitFor(std::move(second));
        QVERIFY(!a.data);
        QVERIFY(!b.data);
        QCOMPARE(a.error, u"missing asset"_s);
        QCOMPARE(reads.loadAcquire(), 1);

        // With the switch cleared, the next load must call the reader again, and reads becomes 2.
        // This proves that the failure was not stored.
        failing.storeRelease(0);
        const Loaded c = QCoro::waitFor(settle(LocationData::load()));
        QVERIFY(c.data);
        QCOMPARE(reads.loadAcquire(), 2);
    }

    void parseFailureFailsTheLoad()
    {
        // The reader returns valid JSON with an array at the top level, which parse rejects as in
        // the "top level array" row. The load must fail with a message and return no data.
        LocationData::setReaderForTesting([] { return QByteArray("[1,2]"); });
        const Loaded r = QCoro::waitFor(settle(LocationData::load()));
        QVERIFY(!r.data);
        QVERIFY(!r.error.isEmpty());
    }
};

TOLAMI_TEST_MAIN(LocationDataTest)
#include "location_data_test.moc"
