#pragma once
// What the shared screen elements compute: the initial of an avatar and the upper-casing of
// section labels.

#include <QObject>
#include <QQmlEngine>
#include <QString>

namespace widgets {
// The first user-perceived character of `name`, upper-cased by the locale-independent rule;
// "?" for an empty name.
QString initialOf(const QString &name);
// Upper-casing by the locale-independent rule (a dotted i becomes a plain I).
QString upperCase(const QString &text);
} // namespace widgets

class AppWidgets : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;
    Q_INVOKABLE static QString initialOf(const QString &name) { return widgets::initialOf(name); }
    Q_INVOKABLE static QString upperCase(const QString &text) { return widgets::upperCase(text); }
};
