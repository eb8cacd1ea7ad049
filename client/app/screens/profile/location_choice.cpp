/*
 * Derives the display text, emptiness and request body of a LocationChoice, treating unset and
 * empty fields alike.
 */
#include "screens/profile/location_choice.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {
bool given(const std::optional<QString> &v) { return v && !v->isEmpty(); }
} // namespace

QString LocationChoice::summary() const
{
    QStringList parts;
    // The order is fixed as country, city, district; a country A with no city and a district C
    // gives "A / C".
    for (const auto *field : {&country, &city, &district})
        if (given(*field)) parts.append(**field);
    return parts.join(u" / "_s);
}

bool LocationChoice::isEmpty() const { return !given(country) && !given(city); }

QJsonObject LocationChoice::toJson() const
{
    QJsonObject o;
    if (given(country)) o.insert(u"country"_s, *country);
    if (given(countryCode)) o.insert(u"countryCode"_s, *countryCode);
    if (given(city)) o.insert(u"city"_s, *city);
    if (given(district)) o.insert(u"district"_s, *district);
    return o;
}
