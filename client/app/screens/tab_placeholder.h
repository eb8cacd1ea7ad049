#pragma once
// Stands in a tab's place until the tab's own screen exists; its view shows the tab's label.

#include <QObject>
#include <QQmlEngine>
#include <QString>

class TabPlaceholder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by MainShell")
    Q_PROPERTY(QString label READ label CONSTANT)

public:
    explicit TabPlaceholder(QString label, QObject *parent = nullptr)
        : QObject(parent)
        , m_label(std::move(label))
    {}

    const QString &label() const { return m_label; }

private:
    QString m_label;
};
