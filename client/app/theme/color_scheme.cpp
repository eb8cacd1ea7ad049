/*
 * Builds a theme's colour scheme from the generated role table, one row per drawn theme, then
 * overrides four roles with palette and brand colours.
 */
#include "theme/color_scheme.h"

#include "theme/generated_schemes.h"

namespace {
// Rows of the generated table: bordo, okyanus, orman, gece.
int rowOf(AppThemeId id) {
    switch (id) {
    case AppThemeId::Gece:
        return 3;
    case AppThemeId::Orman:
        return 2;
    case AppThemeId::Okyanus:
        return 1;
    case AppThemeId::System:
    case AppThemeId::Bordo:
        break;
    }
    // System and bordo fall through to row 0, as in Palette::of.
    return 0;
}
} // namespace

ColorScheme ColorScheme::generated(AppThemeId id) {
    const auto &row = generated::schemes.at(rowOf(id));
    ColorScheme s;
    int i = 0;
// Reads the row in the order TOLAMI_SCHEME_ROLES lists roles, so that order must match the table's
// columns.
#define TOLAMI_READ_ROLE(role) s.role = QColor::fromRgba(row.at(i++));
    TOLAMI_SCHEME_ROLES(TOLAMI_READ_ROLE)
#undef TOLAMI_READ_ROLE
    s.dark = Palette::of(id).brightness == Palette::Brightness::Dark;
    return s;
}

ColorScheme ColorScheme::forTheme(AppThemeId id) {
    const Palette p = Palette::of(id);
    ColorScheme s = generated(id);
    s.primary = p.primary;
    s.secondary = QColor::fromRgba(brand::gold);
    s.surface = p.background;
    s.error = QColor::fromRgba(brand::errorRed);
    return s;
}
