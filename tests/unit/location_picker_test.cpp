/*
 * Tests LocationChoice, the LocationPickerScreen that walks from a country to a city, or from
 * Türkiye to a province and a district, and the LocationField that opens it. Before each test,
 * init installs a reader that counts its calls and returns the fixture. open then pushes a picker
 * on a UiRecorder and records the value the push resolves with. Tests wait until the picker has
 * loaded, drive it with setSearchText, tapRow, tapCrumb, pickProvince, pickCity, clear and
 * confirm, and check its rows, crumbs, step and closing value. views renders the QML views through
 * ViewHarness and fails on any QML warning.
 */
#include "screens/profile/location_field.h"
#include "screens/profile/location_picker_screen.h"
#include "screenshot.h"
#include "test_main.h"
#include "ui_recorder.h"

#include <QAtomicInt>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// The entries are deliberately unsorted so the tests can see sorting. Countries are out of Turkish
// order, DE's cities are out of alphabetical order, and provinces are out of id order. Only DE has
// cities, AQ has no capital, and Kastamonu's districts are not alphabetical.
const QByteArray fixture = R"({
  "countries": [
    ["TR","Türkiye","Turkey",39,35,"Ankara"],
    ["DE","Almanya","Germany",51,9,"Berlin"],
    ["CZ","Çekya","Czechia",49.8,15.5,"Prag"],
    ["AQ","Antarktika","Antarctica",null,null],
    ["KW","Kuveyt","Kuwait",29.5,47.8,"Kuveyt"]
  ],
  "cities": {"DE": [["Münih",48.1,11.6], ["Berlin",52.5,13.4], ["Köln",50.9,6.9], ["Aachen",50.8,6.1]]},
  "trProvinces": [
    ["37","Kastamonu",["Merkez","Cide","Abana"]],
    ["19","Çorum",["Alaca","Osmancık"]],
    ["63","Şanlıurfa",["Siverek","Birecik"]]
  ]
})";

using Opt = std::optional<QString>;
// The arguments follow LocationChoice's member order: country, country code, city, district. The
// JSON rows confirm this order.
LocationChoice choice(Opt country, Opt code, Opt city, Opt district) { return {country, code, city, district}; }

QStringList titles(const LocationPickerScreen &p)
{
    QStringList out;
    for (const LocationRow &r : p.rows()) out.append(r.title);
    return out;
}

// Returns -1 when no row has that title. Indexes count within the current, possibly filtered,
// list.
int rowIndex(const LocationPickerScreen &p, const QString &title)
{
    for (int i = 0; i < p.rows().size(); ++i)
        if (p.rows().at(i).title == title) return i;
    return -1;
}

QStringList checkedTitles(const LocationPickerScreen &p)
{
    QStringList out;
    for (const LocationRow &r : p.rows())
        if (r.checked) out.append(r.title);
    return out;
}

// A picker pushed on `ui` whose closing value lands in `closed`.
struct Opened {
    // QPointer becomes null once the picker is deleted, which waitLoaded and loadFailure rely on.
    QPointer<LocationPickerScreen> picker;
    // Shared with the track coroutine, which writes to it after open has returned its copy. It
    // stays empty until the push resolves.
    std::shared_ptr<std::optional<QVariant>> closed = std::make_shared<std::optional<QVariant>>();
};

// A QCoro task starts at once, so the picker is pushed before open returns. The task is never
// awaited; it resumes when ui pops the picker and then stores the popped value.
QCoro::Task<> track(Ui &ui, LocationPickerScreen *picker, std::shared_ptr<std::optional<QVariant>> closed)
{
    *closed = co_await ui.push(picker);
}

} // namespace

class LocationPickerTest : public QObject {
    Q_OBJECT

    QAtomicInt m_reads;

    Opened open(UiRecorder &ui, const LocationChoice &initial = {})
    {
        Opened o;
        o.picker = new LocationPickerScreen(ui, initial);
        track(ui, o.picker, o.closed);
        return o;
    }
    // qWaitFor runs the event loop until the picker is both alive and loaded, or until its default
    // five-second timeout ends.
    static bool waitLoaded(const Opened &o) { return QTest::qWaitFor([&] { return o.picker && o.picker->loaded(); }); }

private Q_SLOTS:
    // Resets the counter and installs the counting reader before each test function. Tests that
    // need a slow or failing reader replace it inside the test, and loadFailure calls init
    // directly to restore it.
    void init()
    {
        m_reads = 0;
        LocationData::setReaderForTesting([this] {
            m_reads.fetchAndAddOrdered(1);
            return fixture;
        });
    }
    void cleanupTestCase() { LocationData::setReaderForTesting({}); }

    // The summary joins the parts that are present and non-empty with " / ". The JSON leaves out
    // absent and empty values. As these rows show, isEmpty looks at country and city only, so a
    // choice with just a district counts as empty.
    void choiceSummaryAndJson_data()
    {
        QTest::addColumn<LocationChoice>("choice");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<bool>("empty");
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("country and city") << choice(u"Almanya"_s, u"DE"_s, u"Berlin"_s, {}) << u"Almanya / Berlin"_s
                                          << false << QByteArray(R"({"city":"Berlin","country":"Almanya","countryCode":"DE"})");
        QTest::newRow("turkish path") << choice(u"Türkiye"_s, u"TR"_s, u"Kastamonu"_s, u"Cide"_s)
                                      << u"Türkiye / Kastamonu / Cide"_s << false
                                      << QByteArray(R"({"city":"Kastamonu","country":"Türkiye","countryCode":"TR","district":"Cide"})");
        QTest::newRow("empty code left out") << choice(u"Almanya"_s, u""_s, {}, {}) << u"Almanya"_s << false
                                             << QByteArray(R"({"country":"Almanya"})");
        QTest::newRow("only a district counts as empty") << choice(u""_s, {}, {}, u"Cide"_s) << u"Cide"_s << true
                                                         << QByteArray(R"({"district":"Cide"})");
        QTest::newRow("city alone is not empty") << choice({}, {}, u"Berlin"_s, {}) << u"Berlin"_s << false
                                                 << QByteArray(R"({"city":"Berlin"})");
        QTest::newRow("nothing") << LocationChoice{} << QString() << true << QByteArray("{}");
    }
    void choiceSummaryAndJson()
    {
        QFETCH(LocationChoice, choice);
        QFETCH(QString, summary);
        QFETCH(bool, empty);
        QFETCH(QByteArray, json);
        QCOMPARE(choice.summary(), summary);
        QCOMPARE(choice.toString(), summary);
        QCOMPARE(choice.isEmpty(), empty);
        // Compact output is compared byte for byte. QJsonObject keeps its keys sorted, so the
        // expected key order is alphabetical whatever order the keys were inserted in.
        QCOMPARE(QJsonDocument(choice.toJson()).toJson(QJsonDocument::Compact), json);
    }

    // The search is trimmed and lower-cased. A whole code matches in any case, but part of a code
    // matches nothing. Inner text of either name matches without folding, so "cek" misses Çekya.
    // The results keep the compareTr order.
    void countryList_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all, Turkish order") << u""_s
                                            << QStringList{u"Almanya"_s, u"Antarktika"_s, u"Çekya"_s, u"Kuveyt"_s, u"Türkiye"_s};
        QTest::newRow("whole code upper") << u"DE"_s << QStringList{u"Almanya"_s};
        QTest::newRow("whole code lower, padded") << u"  de "_s << QStringList{u"Almanya"_s};
        QTest::newRow("whole code mixed") << u"tR"_s << QStringList{u"Türkiye"_s};
        QTest::newRow("part of a code") << u"d"_s << QStringList{};
        QTest::newRow("second name") << u"GERM"_s << QStringList{u"Almanya"_s};
        QTest::newRow("upper-case Turkish letter") << u"ÇEK"_s << QStringList{u"Çekya"_s};
        QTest::newRow("no folding in search") << u"cek"_s << QStringList{};
        QTest::newRow("inner text") << u"arkt"_s << QStringList{u"Antarktika"_s};
    }
    void countryList()
    {
        QFETCH(QString, search);
        QFETCH(QStringList, expected);
        UiRecorder ui;
        const Opened o = open(ui);
        QVERIFY(waitLoaded(o));
        o.picker->setSearchText(search);
        // query exposes the normalised search text that the filter uses.
        QCOMPARE(o.picker->query(), search.trimmed().toLower());
        QCOMPARE(titles(*o.picker), expected);
    }

    void countryRows()
    {
        UiRecorder ui;
        // The initial choice marks the check, sets the crumbs and makes hasSelection true before
        // any tap.
        const Opened o = open(ui, choice(u"Almanya"_s, u"DE"_s, u"Berlin"_s, {}));
        QVERIFY(waitLoaded(o));
        QCOMPARE(o.picker->step(), LocationPickerScreen::Step::Country);
        QCOMPARE(o.picker->searchHint(), u"Ülke ara"_s);
        const LocationRow de = o.picker->rows().at(rowIndex(*o.picker, u"Almanya"_s));
        QCOMPARE(de.badge, u"DE"_s);
        // The subtitle adds the capital after a fixed label. A country without a capital, such as
        // Antarktika, gets a null subtitle.
        QCOMPARE(de.subtitle, u"Başkent: Berlin"_s);
        QVERIFY(de.checked);
        QCOMPARE(o.picker->rows().at(rowIndex(*o.picker, u"Antarktika"_s)).subtitle, QString());
        QCOMPARE(checkedTitles(*o.picker), QStringList{u"Almanya"_s});
        QCOMPARE(o.picker->crumbs(), (QStringList{u"Almanya"_s, u"Berlin"_s}));
        QVERIFY(o.picker->hasSelection());
    }

    // The check mark finds the initial country by its code, else by either name in any case.
    void initialCountry_data()
    {
        // The "by code" row shows that a matching code wins over a name that fits nothing. A code
        // is tried case-sensitively, and with no usable name, "de" checks nothing.
        QTest::addColumn<LocationChoice>("initial");
        QTest::addColumn<QString>("checked");
        QTest::newRow("by code") << choice(u"Eski ad"_s, u"CZ"_s, {}, {}) << u"Çekya"_s;
        QTest::newRow("by name, other case") << choice(u"ALMANYA"_s, u""_s, {}, {}) << u"Almanya"_s;
        QTest::newRow("by second name") << choice(u"germany"_s, {}, {}, {}) << u"Almanya"_s;
        QTest::newRow("unknown code, known name") << choice(u"Türkiye"_s, u"XX"_s, {}, {}) << u"Türkiye"_s;
        QTest::newRow("code is case-sensitive") << choice({}, u"de"_s, {}, {}) << QString();
        QTest::newRow("nothing matches") << choice(u"Atlantis"_s, {}, {}, {}) << QString();
    }
    void initialCountry()
    {
        QFETCH(LocationChoice, initial);
        QFETCH(QString, checked);
        UiRecorder ui;
        const Opened o = open(ui, initial);
        QVERIFY(waitLoaded(o));
        QCOMPARE(checkedTitles(*o.picker), checked.isEmpty() ? QStringList{} : QStringList{checked});
    }

    void otherCountryPath()
    {
        UiRecorder ui;
        const Opened o = open(ui);
        QVERIFY(waitLoaded(o));
        QVERIFY(!o.picker->hasSelection());
        o.picker->setSearchText(u"alm"_s);
        // The index comes from the list filtered by "alm".
        o.picker->tapRow(rowIndex(*o.picker, u"Almanya"_s));
        // Choosing a country clears the search and lists its cities in compareTr order: Aachen,
        // Berlin, Köln, Münih.
        QCOMPARE(o.picker->step(), LocationPickerScreen::Step::City);
        QCOMPARE(o.picker->searchHint(), u"Şehir ara"_s);
        QCOMPARE(o.picker->query(), QString());
        QCOMPARE(titles(*o.picker), (QStringList{u"Aachen"_s, u"Berlin"_s, u"Köln"_s, u"Münih"_s}));
        QCOMPARE(o.picker->rows().at(0).subtitle, u"Almanya"_s);
        QCOMPARE(o.picker->rows().at(0).icon, u"city"_s);
        QCOMPARE(o.picker->crumbs(), QStringList{u"Almanya"_s});
        o.picker->setSearchText(u"KÖ"_s);
        QCOMPARE(titles(*o.picker), QStringList{u"Köln"_s});

        o.picker->tapRow(0);
        // QTRY is needed because the popped value reaches closed through the track coroutine.
        QTRY_VERIFY(o.closed->has_value());
        QCOMPARE(o.closed->value().value<LocationChoice>(), choice(u"Almanya"_s, u"DE"_s, u"Köln"_s, {}));
    }

    void turkishPath()
    {
        UiRecorder ui;
        const Opened o = open(ui);
        QVERIFY(waitLoaded(o));
        o.picker->tapRow(rowIndex(*o.picker, u"Türkiye"_s));
        // Türkiye skips the city step. The District step first lists provinces in compareTr order,
        // whatever their ids.
        QCOMPARE(o.picker->step(), LocationPickerScreen::Step::District);
        QCOMPARE(o.picker->searchHint(), u"İlçe ara"_s);
        QCOMPARE(titles(*o.picker), (QStringList{u"Çorum"_s, u"Kastamonu"_s, u"Şanlıurfa"_s}));
        const LocationRow kastamonu = o.picker->rows().at(1);
        // The subtitle counts the province's districts: three for Kastamonu.
        QCOMPARE(kastamonu.subtitle, u"3 ilçe"_s);
        QVERIFY(kastamonu.chevron);
        QVERIFY(!kastamonu.checked);
        // Search is not folded, so the ASCII spelling finds nothing while the Turkish prefix does.
        o.picker->setSearchText(u"sanliurfa"_s);
        QCOMPARE(titles(*o.picker), QStringList{});
        o.picker->setSearchText(u"Şanlı"_s);
        QCOMPARE(titles(*o.picker), QStringList{u"Şanlıurfa"_s});
        o.picker->setSearchText(QString());

        o.picker->tapRow(rowIndex(*o.picker, u"Kastamonu"_s));
        // Choosing a province sets provinceId, and sets city to the province name.
        QCOMPARE(*o.picker->provinceId(), u"37"_s);
        QCOMPARE(*o.picker->city(), u"Kastamonu"_s);
        // Districts keep the catalogue's order.
        QCOMPARE(titles(*o.picker), (QStringList{u"Merkez"_s, u"Cide"_s, u"Abana"_s}));
        QCOMPARE(o.picker->rows().at(1).subtitle, u"Kastamonu / Türkiye"_s);
        QCOMPARE(o.picker->crumbs(), (QStringList{u"Türkiye"_s, u"Kastamonu"_s}));

        // The province crumb does nothing.
        o.picker->setSearchText(u"ci"_s);
        // Crumb 1 is the province here; tapping it keeps the query and the filtered list.
        o.picker->tapCrumb(1);
        QCOMPARE(o.picker->query(), u"ci"_s);
        QCOMPARE(titles(*o.picker), QStringList{u"Cide"_s});
        QCOMPARE(o.picker->crumbs(), (QStringList{u"Türkiye"_s, u"Kastamonu"_s}));

        o.picker->tapRow(0);
        QTRY_VERIFY(o.closed->has_value());
        QCOMPARE(o.closed->value().value<LocationChoice>(), choice(u"Türkiye"_s, u"TR"_s, u"Kastamonu"_s, u"Cide"_s));
    }

    void provinceNotRestored()
    {
        UiRecorder ui;
        const Opened o = open(ui, choice(u"Türkiye"_s, u"TR"_s, u"Kastamonu"_s, u"Cide"_s));
        QVERIFY(waitLoaded(o));
        // A choice already on the Turkish path is not replayed: the picker opens at the Country
        // step with no province, though the crumbs show all three parts.
        QCOMPARE(o.picker->step(), LocationPickerScreen::Step::Country);
        QVERIFY(!o.picker->provinceId());
        QCOMPARE(o.picker->crumbs(), (QStringList{u"Türkiye"_s, u"Kastamonu"_s, u"Cide"_s}));
        // trProvinces.at(0) is Kastamonu in fixture order, which is why Abana is in the list.
        o.picker->pickProvince(o.picker->data()->trProvinces.at(0));
        // No district is checked, even though the initial district Cide is in the list.
        QCOMPARE(checkedTitles(*o.picker), QStringList{});
        o.picker->tapRow(rowIndex(*o.picker, u"Abana"_s));
        QTRY_VERIFY(o.closed->has_value());
        QCOMPARE(o.closed->value().value<LocationChoice>().district, Opt(u"Abana"_s));
    }

    void crumbs()
    {
        UiRecorder ui;
        const Opened o = open(ui);
        QVERIFY(waitLoaded(o));
        o.picker->tapRow(rowIndex(*o.picker, u"Almanya"_s));
        // pickCity sets the city without closing the picker, as the final check on closed
        // confirms.
        o.picker->pickCity(u"Köln"_s);
        QCOMPARE(o.picker->crumbs(), (QStringList{u"Almanya"_s, u"Köln"_s}));
        o.picker->setSearchText(u"b"_s);

        // Returning to the city list clears the city and the query and shows all four cities
        // again.
        o.picker->tapCrumb(1); // the city crumb: the city list again
        QVERIFY(!o.picker->city());
        QCOMPARE(o.picker->query(), QString());
        QCOMPARE(o.picker->step(), LocationPickerScreen::Step::City);
        QCOMPARE(o.picker->rows().size(), 4);
        QCOMPARE(o.picker->crumbs(), QStringList{u"Almanya"_s});

        // An out-of-range crumb index is ignored.
        o.picker->tapCrumb(5); // nothing there
        QCOMPARE(o.picker->crumbs(), QStringList{u"Almanya"_s});

        // Crumb 0 clears the country code and name, but the picker stays open.
        o.picker->tapCrumb(0);
        QCOMPARE(o.picker->step(), LocationPickerScreen::Step::Country);
        QVERIFY(!o.picker->countryCode());
        QVERIFY(!o.picker->countryName());
        QVERIFY(!o.picker->hasSelection());
        QCOMPARE(checkedTitles(*o.picker), QStringList{});
        QVERIFY(!o.closed->has_value());
    }

    // Resetting from the country keeps the province and district, as only "Temizle" clears them.
    void firstCrumbOnTurkishPath()
    {
        UiRecorder ui;
        const Opened o = open(ui);
        QVERIFY(waitLoaded(o));
        o.picker->tapRow(rowIndex(*o.picker, u"Türkiye"_s));
        o.picker->tapRow(rowIndex(*o.picker, u"Çorum"_s));
        o.picker->tapCrumb(0);
        QCOMPARE(o.picker->step(), LocationPickerScreen::Step::Country);
        QCOMPARE(o.picker->provinceName(), Opt(u"Çorum"_s));
        QVERIFY(!o.picker->city());
        // With no country or city left, the province name is the only crumb.
        QCOMPARE(o.picker->crumbs(), QStringList{u"Çorum"_s});
    }

    void clearAndFinish()
    {
        UiRecorder ui;
        const Opened o = open(ui, choice(u"Türkiye"_s, u"TR"_s, u"Kastamonu"_s, u"Cide"_s));
        QVERIFY(waitLoaded(o));
        o.picker->tapRow(rowIndex(*o.picker, u"Türkiye"_s));
        o.picker->tapRow(rowIndex(*o.picker, u"Kastamonu"_s));
        o.picker->setSearchText(u"c"_s);
        // clear drops the province too, and resets the query and the step; result then equals a
        // default choice.
        o.picker->clear();
        QVERIFY(!o.picker->hasSelection());
        QCOMPARE(o.picker->crumbs(), QStringList{});
        QCOMPARE(o.picker->step(), LocationPickerScreen::Step::Country);
        QCOMPARE(o.picker->query(), QString());
        QVERIFY(!o.picker->provinceId());
        QCOMPARE(o.picker->result(), LocationChoice{});
        QCOMPARE(checkedTitles(*o.picker), QStringList{});

        // A country without cities: an empty list, and the country alone can be taken.
        o.picker->tapRow(rowIndex(*o.picker, u"Çekya"_s));
        QCOMPARE(o.picker->rows().size(), 0);
        o.picker->confirm();
        QTRY_VERIFY(o.closed->has_value());
        QCOMPARE(o.closed->value().value<LocationChoice>(), choice(u"Çekya"_s, u"CZ"_s, {}, {}));
    }

    void confirmClosesOnlyItself()
    {
        UiRecorder ui;
        // A plain object pushed under the picker shows that a second confirm pops nothing more.
        auto below = ui.push(new QObject);
        const Opened o = open(ui);
        QVERIFY(waitLoaded(o));
        o.picker->confirm();
        o.picker->confirm();
        QCOMPARE(ui.poppedResults.size(), 1);
        QTRY_VERIFY(o.closed->has_value());
        // Pops the lower object so its task ends and the waitFor below returns.
        ui.finishTop();
        QCoro::waitFor(std::move(below));
    }

    void twoPickersOneRead()
    {
        // The 40 ms sleep makes the two pickers' loads overlap, so they must share one read.
        LocationData::setReaderForTesting([this] {
            m_reads.fetchAndAddOrdered(1);
            QThread::msleep(40);
            return fixture;
        });
        UiRecorder ui;
        const Opened a = open(ui);
        const Opened b = open(ui);
        QVERIFY(waitLoaded(a));
        QVERIFY(waitLoaded(b));
        QCOMPARE(m_reads.loadAcquire(), 1);
        // Both pickers hold the same data pointer.
        QCOMPARE(a.picker->data(), b.picker->data());
        // A picker opened later uses the stored catalogue without a new read.
        const Opened c = open(ui);
        QVERIFY(waitLoaded(c));
        QCOMPARE(m_reads.loadAcquire(), 1);
    }

    void loadFailure()
    {
        LocationData::setReaderForTesting([]() -> QByteArray { throw LocationDataError(u"gone"_s); });
        UiRecorder ui;
        const Opened o = open(ui, choice(u"Almanya"_s, u"DE"_s, {}, {}));
        // A failed load shows one notice, and the picker stays unloaded with no rows.
        QTRY_COMPARE(ui.notices, QStringList{u"Konum listesi yüklenemedi."_s});
        QVERIFY(!o.picker->loaded());
        QVERIFY(o.picker->rows().isEmpty());

        // A screen closed while the read runs hears nothing of its end.
        LocationData::setReaderForTesting([]() -> QByteArray {
            QThread::msleep(30);
            throw LocationDataError(u"gone"_s);
        });
        // This picker is popped and deleted during its 30 ms read. The 80 ms wait lets the read
        // fail, and no second notice may appear.
        const Opened closed = open(ui);
        ui.finishTop();
        delete closed.picker.data();
        QTest::qWait(80);
        QCOMPARE(ui.notices.size(), 1);

        // The next opening reads again.
        init();
        const Opened again = open(ui);
        QVERIFY(waitLoaded(again));
    }

    void fieldOpensPickerAndTakesItsChoice()
    {
        UiRecorder ui;
        QList<LocationChoice> received;
        const LocationChoice initial = choice(u"Almanya"_s, u"DE"_s, u"Berlin"_s, {});
        LocationField field(ui, {}, [&](const LocationChoice &c) {
            received.append(c);
        });
        QVERIFY(field.isEmpty());
        QCOMPARE(field.valueText(), u"Ülke ve şehir seç"_s);
        // A choice with only a district counts as empty, so the placeholder stays.
        field.setChoice(choice({}, {}, {}, u"Cide"_s));
        QCOMPARE(field.valueText(), u"Ülke ve şehir seç"_s);
        field.setChoice(initial);
        QCOMPARE(field.valueText(), u"Almanya / Berlin"_s);

        field.open();
        // The field keeps one picker open while picking is true.
        field.open(); // a double tap opens one picker
        QCOMPARE(ui.pushed.size(), 1);
        QCOMPARE(ui.pushed.at(0).className, u"LocationPickerScreen"_s);
        auto *picker = qobject_cast<LocationPickerScreen *>(ui.pushed.at(0).screen);
        QVERIFY(picker);
        // The picker starts from the field's choice.
        QCOMPARE(picker->countryName(), initial.country);
        QCOMPARE(picker->city(), initial.city);

        // Popping with no value leaves the callback uncalled.
        ui.finishTop(); // Back
        QTRY_VERIFY(!field.picking());
        QVERIFY(received.isEmpty());

        field.open();
        // Popping with a choice passes it to the callback exactly once.
        ui.finishTop(QVariant::fromValue(choice(u"Çekya"_s, u"CZ"_s, {}, {})));
        QTRY_COMPARE(received, QList<LocationChoice>{choice(u"Çekya"_s, u"CZ"_s, {}, {})});
    }

    void views();
};

// The views load and render every state without a QML warning, and taps reach the screen.
void LocationPickerTest::views()
{
    // The 150 ms read makes the grab at 50 ms render the loading state.
    LocationData::setReaderForTesting([] {
        QThread::msleep(150);
        return fixture;
    });
    UiRecorder ui;
    auto *picker = new LocationPickerScreen(ui, choice(u"Almanya"_s, u"DE"_s, u"Berlin"_s, {}));
    track(ui, picker, std::make_shared<std::optional<QVariant>>());
    ViewHarness pickerView(Ui::viewFor(picker), {{u"screen"_s, QVariant::fromValue<QObject *>(picker)}}, {480, 760});
    QVERIFY(pickerView.ok());
    QVERIFY(!pickerView.grab(50).isNull()); // still loading
    QTRY_VERIFY(picker->loaded());
    picker->setSearchText(u"a"_s);
    QVERIFY(!pickerView.grab().isNull());
    picker->tapRow(rowIndex(*picker, u"Türkiye"_s));
    picker->tapRow(rowIndex(*picker, u"Kastamonu"_s));
    QVERIFY(!pickerView.grab().isNull());
    picker->clear();
    QVERIFY(!pickerView.grab().isNull());
    // Warnings are checked once, after every picker state has been rendered.
    QCOMPARE(QmlWarningTrap::warnings(), QStringList{});

    // These fields have no callback; each test click only has to open a picker.
    LocationField empty(ui, {}, {});
    LocationField set(ui, choice(u"Türkiye"_s, u"TR"_s, u"Kastamonu"_s, u"Cide"_s), {});
    for (LocationField *field : {&empty, &set}) {
        ViewHarness fieldView(Ui::viewNamed(u"LocationFieldView"_s), {{u"field"_s, QVariant::fromValue<QObject *>(field)}},
                              {420, 120});
        QVERIFY(fieldView.ok());
        QVERIFY(!fieldView.grab().isNull());
        auto *item = qobject_cast<QQuickItem *>(fieldView.item());
        QVERIFY(item);
        // Clicks 20 pixels inside the field's item, mapped to scene coordinates.
        QTest::mouseClick(fieldView.window(), Qt::LeftButton, {}, item->mapToScene(QPointF(20, 20)).toPoint());
        QTRY_VERIFY(field->picking());
        // Pops the picker that the click pushed, so the next field starts with nothing on the
        // stack.
        ui.finishTop();
        QTRY_VERIFY(!field->picking());
    }
    QCOMPARE(QmlWarningTrap::warnings(), QStringList{});
}

TOLAMI_TEST_MAIN(LocationPickerTest)
#include "location_picker_test.moc"
