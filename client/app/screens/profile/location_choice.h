#pragma once
// A place chosen from the catalogue: country, city (the province in Türkiye) and, in Türkiye,
// the district. Carried between screens and into requests.

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

struct LocationChoice {
    Q_GADGET
    QML_VALUE_TYPE(locationChoice)
    Q_PROPERTY(QString country READ countryText CONSTANT)
    Q_PROPERTY(QString countryCode READ countryCodeText CONSTANT)
    Q_PROPERTY(QString city READ cityText CONSTANT)
    Q_PROPERTY(QString district READ districtText CONSTANT)
    Q_PROPERTY(QString summary READ summary CONSTANT)
    Q_PROPERTY(bool empty READ isEmpty CONSTANT)

public:
    std::optional<QString> country;
    std::optional<QString> countryCode;
    std::optional<QString> city;
    std::optional<QString> district;

    QString countryText() const { return country.value_or(QString()); }
    QString countryCodeText() const { return countryCode.value_or(QString()); }
    QString cityText() const { return city.value_or(QString()); }
    QString districtText() const { return district.value_or(QString()); }

    // Country, city and district that are set and not empty, joined with " / ".
    QString summary() const;
    Q_INVOKABLE QString toString() const { return summary(); }
    // Empty when neither a country nor a city is given (a lone district does not count).
    bool isEmpty() const;
    // "country", "countryCode", "city", "district", each only when set and not empty.
    QJsonObject toJson() const;

    bool operator==(const LocationChoice &) const = default;
};

Q_DECLARE_METATYPE(LocationChoice)
