/*
 * Drives the place picker in steps: countries, then the cities of a country, or for Türkiye its
 * provinces and then one province's districts. The catalogue loads asynchronously in start; until
 * it arrives, buildList yields nothing and taps are ignored. Every change of step, selection or
 * query goes through refresh, which rebuilds m_rows and emits changed. Tapping a city or a
 * district confirms at once and pops the screen with the LocationChoice from result; back pops
 * with no value, and m_closed lets only one of them happen.
 */
#include "screens/profile/location_picker_screen.h"

#include "core/ui.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// setSearchText has already lowered the query, so only the text is folded here; any substring
// matches.
bool contains(const QString &text, const QString &query) { return LocationData::lowerNeutral(text).contains(query); }

void sortByName(QList<LocationRow> &rows)
{
    // Folding each name once keeps sorting the country list cheap on every keystroke.
    QList<std::pair<QString, LocationRow>> keyed;
    keyed.reserve(rows.size());
    for (LocationRow &r : rows) keyed.append({LocationData::foldTr(r.title), std::move(r)});
    // Keys compare by UTF-16 code unit, not by locale; stable_sort keeps catalogue order among
    // names whose folded keys are equal.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto &a, const auto &b) {
        return std::lexicographical_compare(a.first.utf16(), a.first.utf16() + a.first.size(), b.first.utf16(),
                                            b.first.utf16() + b.first.size());
    });
    // Each row was moved into keyed, so the list is cleared and then refilled in sorted order.
    rows.clear();
    for (auto &[key, r] : keyed) rows.append(std::move(r));
}

} // namespace

LocationPickerScreen::LocationPickerScreen(Ui &ui, LocationChoice initial, QObject *parent)
    : QObject(parent)
    , m_ui(ui)
    , m_countryName(initial.country)
    , m_city(initial.city)
    , m_district(initial.district)
{
    // The task is not kept; the constructor returns while the catalogue loads, and m_rows stays
    // empty until then.
    start(initial.countryCode, initial.country);
}

LocationPickerScreen::~LocationPickerScreen() = default;

QCoro::Task<> LocationPickerScreen::start(std::optional<QString> initialCode, std::optional<QString> initialCountry)
{
    const QPointer self{this};
    LocationData::Ptr data;
    try {
        data = co_await LocationData::load();
    } catch (const std::exception &) {
        // The indicator stays; the member leaves with Back and the next opening tries again.
        if (self) m_ui.notice(loadFailedText);
        co_return;
    }
    // The screen may have been popped and deleted during the load.
    if (!self) co_return;
    m_data = std::move(data);
    // A saved code wins; a choice with only a country name still gets its code when that name
    // equals a catalogue name or altName after lowerNeutral.
    if (const auto country = m_data->countryByCode(initialCode))
        m_countryCode = country->code;
    else if (initialCountry)
        m_countryCode = matchCountry(*m_data, *initialCountry);
    refresh();
}

std::optional<QString> LocationPickerScreen::matchCountry(const LocationData &data, const QString &name)
{
    const QString wanted = LocationData::lowerNeutral(name);
    for (const Country &c : data.countries) {
        if (LocationData::lowerNeutral(c.name) == wanted || LocationData::lowerNeutral(c.altName) == wanted)
            return c.code;
    }
    return std::nullopt;
}

QString LocationPickerScreen::searchHint() const
{
    switch (m_step) {
    case Step::Country: return u"Ülke ara"_s;
    case Step::City: return u"Şehir ara"_s;
    case Step::District: return u"İlçe ara"_s;
    }
    return {};
}

bool LocationPickerScreen::hasSelection() const { return m_countryName || m_city || m_district; }

QStringList LocationPickerScreen::crumbs() const
{
    QStringList out;
    if (m_countryName) out.append(*m_countryName);
    if (m_provinceName) out.append(*m_provinceName);
    // Once a province is picked, m_city holds its name too, so it is skipped here to avoid listing
    // it twice, e.g. Türkiye / Ankara / Çankaya.
    if (m_city && !m_provinceId) out.append(*m_city);
    if (m_district) out.append(*m_district);
    return out;
}

QVariantList LocationPickerScreen::rowsForView() const
{
    QVariantList out;
    out.reserve(m_rows.size());
    for (const LocationRow &r : m_rows) out.append(QVariant::fromValue(r));
    return out;
}

QList<LocationRow> LocationPickerScreen::buildList() const
{
    QList<LocationRow> rows;
    if (!m_data) return rows;
    const QString countryName = m_countryName.value_or(QString());

    switch (m_step) {
    case Step::Country:
        for (const Country &c : m_data->countries) {
            // Name and altName match as substrings, the code only as a whole: the query "de" keeps
            // the country coded "DE" as well as every name containing "de".
            if (!m_query.isEmpty() && !contains(c.name, m_query) && !contains(c.altName, m_query)
                && LocationData::lowerNeutral(c.code) != m_query)
                continue;
            LocationRow r;
            r.kind = LocationRow::Kind::Country;
            r.key = c.code;
            r.title = c.name;
            r.subtitle = c.capital ? u"Başkent: "_s + *c.capital : QString();
            r.badge = c.code.left(2);
            r.checked = m_countryCode && c.code == *m_countryCode;
            rows.append(std::move(r));
        }
        sortByName(rows);
        break;
    case Step::City:
        for (const City &c : m_data->citiesOf(m_countryCode)) {
            if (!m_query.isEmpty() && !contains(c.name, m_query)) continue;
            LocationRow r;
            r.kind = LocationRow::Kind::City;
            r.key = c.name;
            r.title = c.name;
            r.subtitle = countryName;
            r.icon = u"city"_s;
            r.checked = m_city && c.name == *m_city;
            rows.append(std::move(r));
        }
        sortByName(rows);
        break;
    case Step::District:
        // With no province chosen, the District step lists the provinces, each with a chevron for
        // the next level and no check mark.
        if (!m_provinceId) {
            for (const Province &p : m_data->trProvinces) {
                if (!m_query.isEmpty() && !contains(p.name, m_query)) continue;
                LocationRow r;
                r.kind = LocationRow::Kind::Province;
                r.key = p.id;
                r.title = p.name;
                r.subtitle = QString::number(p.districts.size()) + u" ilçe"_s;
                r.icon = u"map"_s;
                r.chevron = true;
                rows.append(std::move(r));
            }
            sortByName(rows);
            break;
        }
        for (const Province &p : m_data->trProvinces) {
            if (p.id != *m_provinceId) continue;
            const QString subtitle = m_provinceName.value_or(QString()) + u" / "_s + countryName;
            for (const QString &d : p.districts) {
                if (!m_query.isEmpty() && !contains(d, m_query)) continue;
                LocationRow r;
                r.kind = LocationRow::Kind::District;
                r.key = d;
                r.title = d;
                r.subtitle = subtitle;
                r.icon = u"place"_s;
                r.checked = m_district && d == *m_district;
                rows.append(std::move(r));
            }
            break; // the first province with that id
        }
        break;
    }
    return rows;
}

void LocationPickerScreen::refresh()
{
    m_rows = buildList();
    Q_EMIT changed();
}

void LocationPickerScreen::setSearchText(const QString &text)
{
    // Input is trimmed and lowered once here; adding only a trailing space gives the same query
    // and skips the rebuild.
    const QString query = LocationData::lowerNeutral(text.trimmed());
    if (query == m_query) return;
    m_query = query;
    refresh();
}

void LocationPickerScreen::tapRow(int index)
{
    if (!m_data || index < 0 || index >= m_rows.size()) return;
    // Copied because the pick methods call refresh, which replaces m_rows and would leave a
    // reference dangling.
    const LocationRow row = m_rows.at(index);
    switch (row.kind) {
    case LocationRow::Kind::Country:
        if (const auto c = m_data->countryByCode(row.key)) pickCountry(*c);
        break;
    case LocationRow::Kind::City:
        // A city tap ends the choice: the city is stored and the screen closes at once.
        pickCity(row.key);
        confirm();
        break;
    case LocationRow::Kind::Province:
        for (const Province &p : m_data->trProvinces) {
            if (p.id == row.key) {
                pickProvince(p);
                break;
            }
        }
        break;
    case LocationRow::Kind::District:
        // Refreshing before confirm marks the tapped district as checked in the rows while the
        // screen closes.
        m_district = row.key;
        refresh();
        confirm();
        break;
    }
}

void LocationPickerScreen::tapCrumb(int index)
{
    // Crumb 0 goes back to the country list; crumb 1 is the city only when no province is chosen,
    // so in the province path the later crumbs do nothing.
    if (index == 0)
        resetFrom(Level::Country);
    else if (index == 1 && !m_provinceId)
        resetFrom(Level::City);
}

void LocationPickerScreen::pickCountry(const Country &country)
{
    m_countryCode = country.code;
    m_countryName = country.name;
    m_city.reset();
    m_provinceId.reset();
    m_provinceName.reset();
    m_district.reset();
    m_query.clear();
    // Türkiye skips the city list and goes to the District step, which first lists the provinces.
    m_step = country.code == u"TR"_s ? Step::District : Step::City;
    refresh();
}

void LocationPickerScreen::pickCity(const QString &name)
{
    m_city = name;
    m_district.reset();
    m_query.clear();
    refresh();
}

void LocationPickerScreen::pickProvince(const Province &province)
{
    m_provinceId = province.id;
    m_provinceName = province.name;
    // The province doubles as the city, so result reports the province under city.
    m_city = province.name;
    m_district.reset();
    m_query.clear();
    m_step = Step::District;
    refresh();
}

void LocationPickerScreen::resetFrom(Level level)
{
    m_query.clear();
    if (level == Level::Country) {
        m_countryCode.reset();
        m_countryName.reset();
        m_city.reset();
        m_step = Step::Country;
    } else {
        m_city.reset();
    }
    refresh();
}

// Clears everything and returns to the country list without closing the screen.
void LocationPickerScreen::clear()
{
    m_countryCode.reset();
    m_countryName.reset();
    m_city.reset();
    m_provinceId.reset();
    m_provinceName.reset();
    m_district.reset();
    m_query.clear();
    m_step = Step::Country;
    refresh();
}

LocationChoice LocationPickerScreen::result() const
{
    // The aggregate order must follow LocationChoice's fields: country, countryCode, city,
    // district.
    return LocationChoice{m_countryName, m_countryCode, m_city, m_district};
}

void LocationPickerScreen::confirm()
{
    // A second tap before the screen is gone must not close the screen beneath it.
    if (m_closed) return;
    m_closed = true;
    // LocationField checks this QVariant for a LocationChoice by meta type before it calls its
    // action.
    m_ui.pop(QVariant::fromValue(result()));
}

void LocationPickerScreen::back()
{
    if (m_closed) return;
    m_closed = true;
    // No value is passed, so the caller keeps its previous choice.
    m_ui.pop();
}
