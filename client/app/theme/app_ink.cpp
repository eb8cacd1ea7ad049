/*
 * Holds the one process-wide ink object and swaps its colour set, signalling QML only when the
 * values differ.
 */
#include "theme/app_ink.h"

AppInk &AppInk::instance() {
    static auto *ink = new AppInk; // process-wide, shared with QML
    return *ink;
}

AppInk *AppInk::create(QQmlEngine *, QJSEngine *) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

void AppInk::apply(AppThemeId id) {
    const Values v = valuesFor(id);
    if (v == m_values) return;
    m_values = v;
    Q_EMIT changed();
}
