#pragma once
// The colour theme in force: restored at start, chosen in the settings, stored.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

class SecureStorage;

namespace AppThemeIdNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(AppThemeId)
// The order is the order of the choice list and decides the palette.
enum Value { System = 0, Bordo = 1, Okyanus = 2, Orman = 3, Gece = 4 };
Q_ENUM_NS(Value)
} // namespace AppThemeIdNs
using AppThemeId = AppThemeIdNs::Value;

namespace theme {
inline constexpr int count = 5;
QString name(AppThemeId id);  // "system", "bordo", …
QString label(AppThemeId id); // "Sistem", "Bordo", …
// The id whose name equals `name`; "system" for anything else.
AppThemeId fromName(const QString &name);
// The id the frame is drawn with: "system" is drawn as "bordo".
AppThemeId drawn(AppThemeId id);
} // namespace theme

class ThemeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(AppThemeIdNs::Value current READ current NOTIFY currentChanged)
    Q_PROPERTY(AppThemeIdNs::Value drawn READ drawnId NOTIFY currentChanged)
    Q_PROPERTY(bool dark READ dark NOTIFY currentChanged)
    // The labels of the choice list, in the order of the ids.
    Q_PROPERTY(QStringList labels READ labels CONSTANT)

public:
    static ThemeController &instance();
    static ThemeController *create(QQmlEngine *, QJSEngine *);

    AppThemeId current() const { return m_current; }
    AppThemeId drawnId() const { return theme::drawn(m_current); }
    bool dark() const { return m_current == AppThemeId::Gece; }
    QStringList labels() const;

    // Reads "theme_id": a stored name picks its theme, an unknown one "system".
    QCoro::Task<> restore(SecureStorage &storage);
    // Redraws with `id` first, then stores its name (a failing write keeps it for this run).
    QCoro::Task<> select(SecureStorage &storage, AppThemeId id);

    // Applies `id` without touching the store (restore, select and tests).
    void apply(AppThemeId id);

Q_SIGNALS:
    void currentChanged();

private:
    ThemeController() = default;
    AppThemeId m_current = AppThemeId::System;
};
