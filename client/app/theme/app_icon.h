#pragma once
// An icon of the bundled set, named by its meaning ("sparkle", "waving_hand", "chevron_right"),
// drawn in one colour at a square size.

#include <QColor>
#include <QQuickPaintedItem>
#include <QString>

class AppIcon : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit AppIcon(QQuickItem *parent = nullptr);

    const QString &name() const { return m_name; }
    void setName(const QString &name);
    qreal size() const { return m_size; }
    void setSize(qreal size);
    const QColor &color() const { return m_color; }
    void setColor(const QColor &color);

    // True when the bundled set has an icon of that meaning.
    static bool exists(const QString &name);

    void paint(QPainter *painter) override;

Q_SIGNALS:
    void nameChanged();
    void sizeChanged();
    void colorChanged();

protected:
    void componentComplete() override;

private:
    void checkName();

    QString m_name;
    qreal m_size = 24;
    QColor m_color = QColor::fromRgba(0xFF272329);
};
