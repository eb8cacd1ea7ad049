#pragma once
// The named text and line colours that screens read when they draw: dark values for "gece",
// light values otherwise (and at program start).

#include "theme/theme_controller.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>

class AppInk : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor text READ text NOTIFY changed)
    Q_PROPERTY(QColor subtle READ subtle NOTIFY changed)
    Q_PROPERTY(QColor divider READ divider NOTIFY changed)
    Q_PROPERTY(QColor bubble READ bubble NOTIFY changed)

public:
    struct Values {
        QRgb text, subtle, divider, bubble;
        bool operator==(const Values &) const = default;
    };
    static constexpr Values light{0xFF272329, 0xFF5F555A, 0xFFF4E9D7, 0xFFFFFFFF};
    static constexpr Values dark{0xFFF0EAE6, 0xFFB9AEAC, 0xFF3A3340, 0xFF38303F};
    static constexpr Values valuesFor(AppThemeId id) { return id == AppThemeId::Gece ? dark : light; }

    static AppInk &instance();
    static AppInk *create(QQmlEngine *, QJSEngine *);

    QColor text() const { return QColor::fromRgba(m_values.text); }
    QColor subtle() const { return QColor::fromRgba(m_values.subtle); }
    QColor divider() const { return QColor::fromRgba(m_values.divider); }
    QColor bubble() const { return QColor::fromRgba(m_values.bubble); }

    // Takes the values of `id`; ThemeController calls this whenever its theme changes.
    void apply(AppThemeId id);

Q_SIGNALS:
    void changed();

private:
    AppInk() = default;
    Values m_values = light;
};
