/*
 * Parses the bundled location catalogue (a JSON object with "countries", "cities" and
 * "trProvinces") into value lists, and loads it once per process on a worker thread. The row
 * parsers check each row's shape and throw LocationDataError, which parse() lets escape to its
 * caller. load() runs reader then parse() through QtConcurrent, shares that one future among all
 * callers that overlap, and keeps only a successful result in the function-local LoadState. The
 * name helpers lower-case, fold Turkish letters and compare folded names for display order.
 */
#include "services/location_data.h"

#include "core/json_read.h"

#include <QFile>
#include <QFuture>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Returns the row as an array holding at least minItems items; `what` names the row kind in the
// message, so a four-item country row fails with "country row has 4 items".
QJsonArray rowOf(const QJsonValue &row, qsizetype minItems, const char *what)
{
    if (!row.isArray()) throw LocationDataError(QString::fromLatin1(what) + u" row is not an array"_s);
    QJsonArray a = row.toArray();
    if (a.size() < minItems)
        throw LocationDataError(QString::fromLatin1(what) + u" row has %1 items"_s.arg(a.size()));
    return a;
}

// A text item in its text form; null is the empty text.
QString textItem(const QJsonValue &v) { return json::textForm(v).value_or(QString()); }

// Positions are carried by the rows but not used; they still have to be numbers.
void numberItem(const QJsonValue &v, const char *what)
{
    // Null passes, so a country row whose fourth and fifth items are null is accepted.
    if (!v.isDouble() && !v.isNull())
        throw LocationDataError(QString::fromLatin1(what) + u" row has a non-number position"_s);
}

// The member as an array; missing or null is empty, any other type fails.
QJsonArray arrayMember(const QJsonObject &o, const QString &key)
{
    // Missing and null both give an empty list, so a document of just {} parses to an empty
    // catalogue.
    const QJsonValue v = o.value(key);
    if (v.isUndefined() || v.isNull()) return {};
    if (!v.isArray()) throw LocationDataError(u"\""_s + key + u"\" is not an array"_s);
    return v.toArray();
}

// What the worker hands back across the thread: a null data means error holds the message. The
// worker catches every std::exception, so a failed read or parse reaches the waiters as a value.
struct Outcome {
    LocationData::Ptr data;
    QString error;
};

QByteArray readAsset()
{
    QFile file(LocationData::assetPath);
    if (!file.open(QIODevice::ReadOnly)) throw LocationDataError(u"cannot open "_s + LocationData::assetPath);
    return file.readAll();
}

// Loading state of the process; touched only on the thread that calls load().
struct LoadState {
    // Set only after a successful load, so a failure leaves the next load() to start a fresh read.
    LocationData::Ptr loaded;
    // The in-flight read, copied by every waiter; empty when no read is under way.
    std::optional<QFuture<Outcome>> running;
    // Bumped on every start and every test reset, so a waiter can tell whether the future it
    // awaited is still the current one.
    quint64 runningId = 0;
    // An empty reader means readAsset.
    LocationData::Reader reader;
};

LoadState &loadState()
{
    static LoadState s;
    return s;
}

} // namespace

Country Country::fromRow(const QJsonValue &row)
{
    // Items 3 and 4 are only checked as positions; an item 5 that is empty text leaves capital
    // unset, and items after it are ignored.
    const QJsonArray a = rowOf(row, 5, "country");
    numberItem(a.at(3), "country");
    numberItem(a.at(4), "country");
    Country c;
    c.code = textItem(a.at(0));
    c.name = textItem(a.at(1));
    c.altName = textItem(a.at(2));
    if (a.size() > 5) {
        QString capital = textItem(a.at(5));
        if (!capital.isEmpty()) c.capital = std::move(capital);
    }
    return c;
}

City City::fromRow(const QJsonValue &row)
{
    const QJsonArray a = rowOf(row, 3, "city");
    numberItem(a.at(1), "city");
    numberItem(a.at(2), "city");
    return City{textItem(a.at(0))};
}

Province Province::fromRow(const QJsonValue &row)
{
    const QJsonArray a = rowOf(row, 3, "province");
    Province p;
    p.id = textItem(a.at(0));
    p.name = textItem(a.at(1));
    const QJsonValue districts = a.at(2);
    // Null districts leave the list empty; any other non-array fails the whole parse.
    if (!districts.isNull()) {
        if (!districts.isArray()) throw LocationDataError(u"province districts are not an array"_s);
        const QJsonArray list = districts.toArray();
        p.districts.reserve(list.size());
        for (const QJsonValue &d : list) p.districts.append(textItem(d));
    }
    return p;
}

LocationData LocationData::parse(const QByteArray &document)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(document, &error);
    if (error.error != QJsonParseError::NoError)
        throw LocationDataError(u"not JSON: "_s + error.errorString());
    if (!doc.isObject()) throw LocationDataError(u"top level is not an object"_s);
    const QJsonObject top = doc.object();

    LocationData data;
    const QJsonArray countries = arrayMember(top, u"countries"_s);
    data.countries.reserve(countries.size());
    for (const QJsonValue &row : countries) data.countries.append(Country::fromRow(row));

    const QJsonValue cities = top.value(u"cities"_s);
    if (!cities.isUndefined() && !cities.isNull()) {
        if (!cities.isObject()) throw LocationDataError(u"\"cities\" is not an object"_s);
        const QJsonObject byCode = cities.toObject();
        // Each value must be an array or null; a null one still inserts its key with an empty
        // list.
        for (auto it = byCode.begin(); it != byCode.end(); ++it) {
            const QJsonArray rows = arrayMember(byCode, it.key());
            QList<City> list;
            list.reserve(rows.size());
            for (const QJsonValue &row : rows) list.append(City::fromRow(row));
            data.cities.insert(it.key(), std::move(list));
        }
    }

    const QJsonArray provinces = arrayMember(top, u"trProvinces"_s);
    data.trProvinces.reserve(provinces.size());
    for (const QJsonValue &row : provinces) data.trProvinces.append(Province::fromRow(row));
    return data;
}

QCoro::Task<LocationData::Ptr> LocationData::load()
{
    LoadState &s = loadState();
    // Once loaded, every later call returns the same shared object without suspending.
    if (s.loaded) co_return s.loaded;
    if (!s.running) {
        // Reading and parsing take tens of milliseconds: keep them off the UI thread.
        const Reader reader = s.reader ? s.reader : Reader(readAsset);
        // The reader is captured by value, so a reader swapped in later does not affect this run.
        s.running = QtConcurrent::run([reader]() -> Outcome {
            try {
                return {std::make_shared<const LocationData>(parse(reader())), {}};
            } catch (const std::exception &e) {
                return {nullptr, QString::fromUtf8(e.what())};
            }
        });
        ++s.runningId;
    }
    // Taken before suspending: while this waiter is suspended another waiter or
    // setReaderForTesting may reset s.running.
    const quint64 id = s.runningId;
    QFuture<Outcome> future = *s.running;
    co_await future;
    const Outcome outcome = future.result();
    // The first waiter to resume settles the shared state; the others only take the outcome.
    if (s.running && s.runningId == id) {
        s.running.reset();
        if (outcome.data) s.loaded = outcome.data;
    }
    if (!outcome.data) throw LocationDataError(outcome.error);
    co_return outcome.data;
}

void LocationData::setReaderForTesting(Reader reader)
{
    LoadState &s = loadState();
    s.reader = std::move(reader);
    // Clearing and bumping the id together make waiters on the old future leave the state alone.
    s.loaded.reset();
    s.running.reset();
    ++s.runningId;
}

std::optional<Country> LocationData::countryByCode(const std::optional<QString> &code) const
{
    // A linear scan in document order, so with duplicate codes the first row wins.
    if (!code || code->isEmpty()) return std::nullopt;
    for (const Country &c : countries)
        if (c.code == *code) return c;
    return std::nullopt;
}

QList<City> LocationData::citiesOf(const std::optional<QString> &code) const
{
    if (!code) return {};
    // An unknown code gives an empty list.
    return cities.value(*code);
}

QString LocationData::lowerNeutral(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A surrogate pair is one character; a lone surrogate stays as it is.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t lower = QChar::toLower(QChar::surrogateToUcs4(ch, text.at(i + 1)));
            if (QChar::requiresSurrogates(lower)) {
                out.append(QChar(QChar::highSurrogate(lower)));
                out.append(QChar(QChar::lowSurrogate(lower)));
            } else {
                out.append(QChar(char16_t(lower)));
            }
            // Skips the low half just consumed.
            ++i;
        } else if (ch.unicode() == 0x0130) {
            // QChar leaves İ alone because its full mapping is two characters; its simple
            // mapping is the plain i.
            out.append(u'i');
        } else {
            out.append(ch.toLower());
        }
    }
    return out;
}

QString LocationData::foldTr(QStringView text)
{
    // Example: "Çağrı" lowers to "çağrı", then folds to "cagri".
    QString out = lowerNeutral(text);
    // Every entry of the table is a BMP letter, so surrogate halves never match it.
    for (QChar &ch : out) {
        switch (ch.unicode()) {
        case u'ç': ch = u'c'; break;
        case u'ğ': ch = u'g'; break;
        case u'ı': ch = u'i'; break;
        case u'ö': ch = u'o'; break;
        case u'ş': ch = u's'; break;
        case u'ü': ch = u'u'; break;
        case u'â': ch = u'a'; break;
        case u'î': ch = u'i'; break;
        case u'û': ch = u'u'; break;
        default: break;
        }
    }
    return out;
}

int LocationData::compareTr(QStringView a, QStringView b)
{
    const QString fa = foldTr(a);
    const QString fb = foldTr(b);
    // Raw UTF-16 order, not locale collation: "Çorum" folds to "corum" and sorts before
    // "zonguldak", while an unfolded é (0xE9) sorts after every ASCII letter.
    const auto r = std::lexicographical_compare_three_way(fa.utf16(), fa.utf16() + fa.size(), fb.utf16(),
                                                          fb.utf16() + fb.size());
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}
