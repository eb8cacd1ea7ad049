#pragma once
// The compact row of a form that shows the chosen place and opens the picker when tapped.

#include "screens/profile/location_choice.h"

#include <QObject>
#include <QQmlEngine>

#include <QCoro/QCoroTask>

#include <functional>

class Ui;

class LocationField : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the form that holds it")
    Q_PROPERTY(LocationChoice choice READ choice NOTIFY choiceChanged)
    Q_PROPERTY(bool empty READ isEmpty NOTIFY choiceChanged)
    Q_PROPERTY(QString valueText READ valueText NOTIFY choiceChanged)
    Q_PROPERTY(bool picking READ picking NOTIFY pickingChanged)

public:
    using Action = std::function<void(const LocationChoice &)>;

    static inline const QString emptyText = QStringLiteral("Ülke ve şehir seç");

    // `action` receives the choice the picker closes with; it usually stores it and calls setChoice.
    LocationField(Ui &ui, LocationChoice choice, Action action, QObject *parent = nullptr);

    const LocationChoice &choice() const { return m_choice; }
    void setChoice(const LocationChoice &choice);
    bool isEmpty() const { return m_choice.isEmpty(); }
    // The placeholder while nothing is chosen, otherwise the choice's summary.
    QString valueText() const { return isEmpty() ? emptyText : m_choice.summary(); }
    bool picking() const { return m_picking; }

    // Opens the picker with the current choice; Back leaves everything as it was.
    Q_INVOKABLE void open();
    QCoro::Task<> pick();

Q_SIGNALS:
    void choiceChanged();
    void pickingChanged();

private:
    Ui &m_ui;
    LocationChoice m_choice;
    Action m_action;
    bool m_picking = false;
};
