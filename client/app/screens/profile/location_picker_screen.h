#pragma once
// The full screen in which a place is chosen step by step: the country, then the city, or in
// Türkiye the province and its district.

#include "screens/profile/location_choice.h"
#include "services/location_data.h"

#include <QObject>
#include <QQmlEngine>
#include <QStringList>
#include <QVariantList>

#include <QCoro/QCoroTask>

class Ui;

// One row of the list of the current step, as the view shows it.
struct LocationRow {
    Q_GADGET
    QML_VALUE_TYPE(locationRow)
    Q_PROPERTY(QString title MEMBER title CONSTANT)
    Q_PROPERTY(QString subtitle MEMBER subtitle CONSTANT)
    Q_PROPERTY(QString badge MEMBER badge CONSTANT)
    Q_PROPERTY(QString icon MEMBER icon CONSTANT)
    Q_PROPERTY(bool checked MEMBER checked CONSTANT)
    Q_PROPERTY(bool chevron MEMBER chevron CONSTANT)

public:
    enum class Kind { Country, City, Province, District };

    Kind kind = Kind::Country;
    QString key; // country code, city name, province id or district name
    QString title;
    QString subtitle;
    QString badge; // the country code's first two characters, in a small circle
    QString icon;  // icon name when there is no badge
    bool checked = false;
    bool chevron = false;
};

class LocationPickerScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by LocationField")
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(Step step READ step NOTIFY changed)
    Q_PROPERTY(QString query READ query NOTIFY changed)
    Q_PROPERTY(QString searchHint READ searchHint NOTIFY changed)
    Q_PROPERTY(QStringList crumbs READ crumbs NOTIFY changed)
    Q_PROPERTY(QVariantList rows READ rowsForView NOTIFY changed)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY changed)

public:
    enum class Step { Country, City, District };
    Q_ENUM(Step)
    enum class Level { Country, City };

    static inline const QString loadFailedText = QStringLiteral("Konum listesi yüklenemedi.");

    // Starts loading the catalogue at once.
    LocationPickerScreen(Ui &ui, LocationChoice initial, QObject *parent = nullptr);
    ~LocationPickerScreen() override;

    bool loaded() const { return m_data != nullptr; }
    const LocationData::Ptr &data() const { return m_data; }
    Step step() const { return m_step; }
    const QString &query() const { return m_query; }
    QString searchHint() const;
    const std::optional<QString> &countryCode() const { return m_countryCode; }
    const std::optional<QString> &countryName() const { return m_countryName; }
    const std::optional<QString> &city() const { return m_city; }
    const std::optional<QString> &provinceId() const { return m_provinceId; }
    const std::optional<QString> &provinceName() const { return m_provinceName; }
    const std::optional<QString> &district() const { return m_district; }

    // The title bar offers "Temizle" and "Bitir" only while something is chosen.
    bool hasSelection() const;
    QStringList crumbs() const;
    const QList<LocationRow> &rows() const { return m_rows; }
    QVariantList rowsForView() const;
    // The rows of the current step, filtered by `query` and ordered for display.
    QList<LocationRow> buildList() const;

    // The search field changed: `query` becomes its text trimmed and lower-cased.
    Q_INVOKABLE void setSearchText(const QString &text);
    Q_INVOKABLE void tapRow(int index);
    Q_INVOKABLE void tapCrumb(int index);
    // "Temizle": nothing chosen, back to the country list.
    Q_INVOKABLE void clear();
    // "Bitir", a city row or a district row: closes the screen with the choice made so far.
    Q_INVOKABLE void confirm();
    // Back: closes the screen without a choice.
    Q_INVOKABLE void back();

    void pickCountry(const Country &country);
    void pickCity(const QString &name);
    void pickProvince(const Province &province);
    void resetFrom(Level level);
    LocationChoice result() const;

    // The code of the first country whose name, or else second name, equals `name` in any case.
    static std::optional<QString> matchCountry(const LocationData &data, const QString &name);

Q_SIGNALS:
    void changed();

private:
    QCoro::Task<> start(std::optional<QString> initialCode, std::optional<QString> initialCountry);
    void refresh();

    Ui &m_ui;
    LocationData::Ptr m_data;
    QString m_query;
    Step m_step = Step::Country;
    std::optional<QString> m_countryCode;
    std::optional<QString> m_countryName;
    std::optional<QString> m_city;
    std::optional<QString> m_provinceId;
    std::optional<QString> m_provinceName;
    std::optional<QString> m_district;
    QList<LocationRow> m_rows;
    bool m_closed = false;
};

Q_DECLARE_METATYPE(LocationRow)
