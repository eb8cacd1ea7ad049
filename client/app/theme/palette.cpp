/*
 * Maps each theme id to its fixed palette of eight colours and a brightness, with system and any
 * value the switch does not list falling back to bordo.
 */
#include "theme/palette.h"

namespace {
// Arguments go into Palette's fields in declaration order, so swapping two arguments here swaps
// two colours without any compile error.
Palette make(QRgb primary, QRgb background, QRgb card, QRgb navigation, QRgb onBar, QRgb field, QRgb outline,
             QRgb notice, Palette::Brightness brightness) {
    return Palette{QColor::fromRgba(primary),    QColor::fromRgba(background), QColor::fromRgba(card),
                   QColor::fromRgba(navigation), QColor::fromRgba(onBar),      QColor::fromRgba(field),
                   QColor::fromRgba(outline),    QColor::fromRgba(notice),     brightness};
}
} // namespace

Palette Palette::of(AppThemeId id) {
    switch (id) {
    case AppThemeId::Gece:
        return make(0xFF7A1F3D, 0xFF211C24, 0xFF2B2530, 0xFF262027, 0xFFFFFFFF, 0xFF2C2631, 0xFF3A3340,
                    0xFF332C38, Brightness::Dark);
    case AppThemeId::Orman:
        return make(0xFF3F7A44, 0xFFEFF4EA, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF272329, 0xFFFFFFFF, 0xFFD9E5CF,
                    0xFF1E3320, Brightness::Light);
    case AppThemeId::Okyanus:
        return make(0xFF0E7C7B, 0xFFEAF4F3, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF272329, 0xFFFFFFFF, 0xFFD3E6E4,
                    0xFF123B3B, Brightness::Light);
    case AppThemeId::System:
    case AppThemeId::Bordo:
        break;
    }
    // Reached by System and Bordo through break, and by any value outside the listed cases.
    return make(0xFF7A1F3D, 0xFFFFF8EE, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF272329, 0xFFFFFFFF, 0xFFF4E9D7,
                0xFF272329, Brightness::Light);
}
