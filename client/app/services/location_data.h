#pragma once
// The catalogue of countries, their cities and Türkiye's provinces with their districts,
// shipped as a resource and read once per process.

#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// The catalogue could not be read or has the wrong shape.
class LocationDataError : public std::runtime_error {
public:
    explicit LocationDataError(const QString &what)
        : std::runtime_error(what.toStdString())
    {
    }
};

struct Country {
    Q_GADGET
    Q_PROPERTY(QString code MEMBER code CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString altName MEMBER altName CONSTANT)
    Q_PROPERTY(QString capital READ capitalText CONSTANT)
public:
    QString code;
    QString name;
    QString altName;
    std::optional<QString> capital;

    QString capitalText() const { return capital.value_or(QString()); }
    // [code, name, second name, lat|null, lng|null, capital?, further text?]
    static Country fromRow(const QJsonValue &row);
};

struct City {
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name CONSTANT)
public:
    QString name;
    // [name, lat|null, lng|null]
    static City fromRow(const QJsonValue &row);
};

struct Province {
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QStringList districts MEMBER districts CONSTANT)
public:
    QString id;
    QString name;
    QStringList districts;
    // [id, name, [district, …]|null]
    static Province fromRow(const QJsonValue &row);
};

class LocationData {
public:
    using Ptr = std::shared_ptr<const LocationData>;
    // Produces the catalogue's bytes; throws LocationDataError when it cannot. Runs off the UI thread.
    using Reader = std::function<QByteArray()>;

    static inline const QString assetPath = QStringLiteral(":/assets/data/locations.json");

    QList<Country> countries;
    QHash<QString, QList<City>> cities;
    QList<Province> trProvinces;

    // The process-wide catalogue: given at once when loaded, otherwise read once for every
    // overlapping caller. A failed read is passed to each waiting caller and not kept.
    // Throws LocationDataError.
    static QCoro::Task<Ptr> load();
    // Parses a whole document; throws LocationDataError.
    static LocationData parse(const QByteArray &document);

    std::optional<Country> countryByCode(const std::optional<QString> &code) const;
    QList<City> citiesOf(const std::optional<QString> &code) const;

    // Language-neutral simple lower-casing, one code point to one (İ and I both give i).
    static QString lowerNeutral(QStringView text);
    // The lower-cased text with Turkish and circumflexed letters mapped to their plain Latin base.
    static QString foldTr(QStringView text);
    // Display order of names: UTF-16 code-unit order of the folded forms.
    static int compareTr(QStringView a, QStringView b);

    // Tests: replace the asset reader (an empty function restores it) and forget what was loaded.
    static void setReaderForTesting(Reader reader);
};

Q_DECLARE_METATYPE(Country)
Q_DECLARE_METATYPE(City)
Q_DECLARE_METATYPE(Province)
