/*
 * Draws a named icon from the bundled SVG set as a QML item, tinted to one colour and centred in a
 * square. Setting name, size or colour stores the value, schedules a repaint and emits the change
 * signal. An unknown name is warned about only once the component is complete, so a name bound
 * during creation is checked in its final form. paint() renders the SVG into an off-screen image
 * at device pixel resolution, recolours it, then draws that image into the item.
 */
#include "theme/app_icon.h"

#include "theme/icon_names.h"

#include <QImage>
#include <QPainter>
#include <QQmlInfo>
#include <QQuickWindow>
#include <QSvgRenderer>
#include <QtMath>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QString pathOf(const QString &name) {
    return u":/qt/qml/Tolami/app/theme/icons/"_s + name + u".svg"_s;
}
} // namespace

AppIcon::AppIcon(QQuickItem *parent)
    : QQuickPaintedItem(parent) {
    setImplicitSize(m_size, m_size);
    setAntialiasing(true);
}

bool AppIcon::exists(const QString &name) {
    return std::find(appIconNames.begin(), appIconNames.end(), QStringView(name)) != appIconNames.end();
}

void AppIcon::setName(const QString &name) {
    if (m_name == name) return;
    m_name = name;
    // Before completion the check is left to componentComplete, so a name set while the item is
    // being created is checked once.
    if (isComponentComplete()) checkName();
    update();
    Q_EMIT nameChanged();
}

void AppIcon::setSize(qreal size) {
    if (qFuzzyCompare(m_size, size)) return;
    m_size = size;
    setImplicitSize(size, size);
    update();
    Q_EMIT sizeChanged();
}

void AppIcon::setColor(const QColor &color) {
    if (m_color == color) return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void AppIcon::componentComplete() {
    QQuickPaintedItem::componentComplete();
    checkName();
}

void AppIcon::checkName() {
    // A misspelt meaning is a programming error: say so where the view names it.
    if (!m_name.isEmpty() && !exists(m_name)) qmlWarning(this) << "AppIcon: no icon named " << m_name;
}

void AppIcon::paint(QPainter *painter) {
    if (m_name.isEmpty() || !exists(m_name)) return;
    QSvgRenderer svg(pathOf(m_name));
    if (!svg.isValid()) return;
    const qreal side = std::min(width(), height());
    if (side <= 0) return;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Rounded up so the image has enough pixels for the item: a side of 25 at ratio 1.5 is 37.5
    // and gives a 38-pixel image.
    const int px = qCeil(side * dpr);
    QImage image(px, px, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner painter lives in its own block so it ends before the image is drawn.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p, QRectF(0, 0, px, px));
        // Tint: keep the icon's coverage, take the colour.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), m_color);
    }
    // Centres the square along the longer side: a 40 by 24 item has side 24 and draws at x 8, y 0.
    const QRectF target((width() - side) / 2, (height() - side) / 2, side, side);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
}
