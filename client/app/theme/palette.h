#pragma once
// The nine values of a theme's palette, and the four palettes.

#include "theme/theme_controller.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

struct Palette {
    Q_GADGET
    QML_VALUE_TYPE(themePalette)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor card MEMBER card)
    Q_PROPERTY(QColor navigation MEMBER navigation)
    Q_PROPERTY(QColor onBar MEMBER onBar)
    Q_PROPERTY(QColor field MEMBER field)
    Q_PROPERTY(QColor outline MEMBER outline)
    Q_PROPERTY(QColor notice MEMBER notice)
    Q_PROPERTY(Brightness brightness MEMBER brightness)

public:
    enum class Brightness { Light, Dark };
    Q_ENUM(Brightness)

    QColor primary;
    QColor background;
    QColor card;
    QColor navigation;
    QColor onBar;
    QColor field;
    QColor outline;
    QColor notice;
    Brightness brightness = Brightness::Light;

    bool operator==(const Palette &) const = default;

    // By the id's position: gece, orman, okyanus; "system" and "bordo" both give bordo.
    static Palette of(AppThemeId id);
};

// Brand colours that stay the same in every theme.
namespace brand {
inline constexpr QRgb burgundy = 0xFF7A1F3D;
inline constexpr QRgb gold = 0xFFC89B3C;
inline constexpr QRgb darkBurgundy = 0xFF4D1228;
inline constexpr QRgb sage = 0xFF6D8A78;
inline constexpr QRgb errorRed = 0xFFB3261E;
} // namespace brand
