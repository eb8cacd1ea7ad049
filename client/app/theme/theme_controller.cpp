/*
 * Names the themes, maps between ids and stored names, and keeps the theme in force. The table is
 * indexed by the numeric id, so its rows follow the enum order. apply updates the ink before
 * changing the current id and signals only on a real change. restore reads the stored name from
 * the secure store, and select applies first and then writes the name back.
 */
#include "theme/theme_controller.h"

#include "services/secure_storage.h"
#include "theme/app_ink.h"

#include <array>

namespace {
struct Names {
    const char16_t *name;
    const char16_t *label;
};
constexpr std::array<Names, theme::count> table{{
    {u"system", u"Sistem"},
    {u"bordo", u"Bordo"},
    {u"okyanus", u"Okyanus"},
    {u"orman", u"Orman"},
    {u"gece", u"Gece"},
}};
} // namespace

namespace theme {
QString name(AppThemeId id) {
    // table.at throws std::out_of_range for an id outside 0 to 4.
    return QString::fromUtf16(table.at(int(id)).name);
}
QString label(AppThemeId id) {
    return QString::fromUtf16(table.at(int(id)).label);
}

AppThemeId fromName(const QString &n) {
    for (int i = 0; i < count; ++i) {
        // Exact comparison: "Gece" or " gece" does not match and gives system.
        if (n == QStringView(table[i].name)) return AppThemeId(i);
    }
    return AppThemeId::System;
}

AppThemeId drawn(AppThemeId id) {
    return id == AppThemeId::System ? AppThemeId::Bordo : id;
}
} // namespace theme

ThemeController &ThemeController::instance() {
    static auto *c = new ThemeController; // process-wide, shared with QML
    return *c;
}

QStringList ThemeController::labels() const {
    QStringList out;
    for (int i = 0; i < theme::count; ++i)
        out.append(theme::label(AppThemeId(i)));
    return out;
}

ThemeController *ThemeController::create(QQmlEngine *, QJSEngine *) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void ThemeController::apply(AppThemeId id) {
    // The ink follows the theme before anything redraws.
    AppInk::instance().apply(id);
    // The ink is applied even when the id is unchanged, so a call with the current id still resets
    // the ink.
    if (m_current == id) return;
    m_current = id;
    Q_EMIT currentChanged();
}

QCoro::Task<> ThemeController::restore(SecureStorage &storage) {
    const auto stored = co_await storage.read(QStringLiteral("theme_id"));
    if (stored) apply(theme::fromName(*stored));
    // Applies the ink for the current id again, which covers the case where nothing was stored and
    // apply never ran.
    AppInk::instance().apply(m_current);
}

QCoro::Task<> ThemeController::select(SecureStorage &storage, AppThemeId id) {
    apply(id);
    try {
        co_await storage.write(QStringLiteral("theme_id"), theme::name(id));
    } catch (const std::exception &) {
        // The chosen theme stays in force for this run; nothing is reported.
    }
}
