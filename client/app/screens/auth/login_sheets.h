#pragma once
// The two short information sheets of the login screen.

#include <QObject>
#include <QQmlEngine>
#include <QString>

// The safety principles.
class SafetySheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the login screen")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    using QObject::QObject;
    static QString heading();
    static QString text();
};

// The summary of the personal-data notice. It opens at 70 % of the window's height and can be
// dragged between 40 % and 90 %.
class KvkkSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Opened by the login screen")
    Q_PROPERTY(QString heading READ heading CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(double extent READ extent WRITE setExtent NOTIFY extentChanged)
    Q_PROPERTY(double minExtent READ minExtent CONSTANT)
    Q_PROPERTY(double maxExtent READ maxExtent CONSTANT)

public:
    static constexpr double initialExtent = 0.7;
    static constexpr double minimumExtent = 0.4;
    static constexpr double maximumExtent = 0.9;

    // `webDomain` names the data controller and the full text's address; `dataProtectionEmail`
    // is where requests about one's data go.
    KvkkSheet(QString webDomain, QString dataProtectionEmail, QObject *parent = nullptr);

    static QString heading();
    const QString &text() const { return m_text; }
    // The share of the window's height the sheet covers, kept between the two limits.
    double extent() const { return m_extent; }
    void setExtent(double v);
    double minExtent() const { return minimumExtent; }
    double maxExtent() const { return maximumExtent; }

Q_SIGNALS:
    void extentChanged();

private:
    QString m_text;
    double m_extent = initialExtent;
};
