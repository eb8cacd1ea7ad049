/*
 * Builds the full look of each theme and runs the process-wide AppTheme that fades between looks.
 * buildAppTheme turns a theme id into a ThemeLook from its palette, its colour scheme and fixed
 * per-component sizes. AppTheme keeps three looks: the one faded from, the one faded to and the
 * one on screen. On each animation step it recomputes the shown look by mixing the other two. Only
 * colours are blended; sizes, flags, the id and the font come from the target at once.
 */
#include "theme/app_theme.h"

#include "theme/app_ink.h"

#include <QDirIterator>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMetaProperty>

using namespace Qt::StringLiterals;

namespace {
// c is taken by value, so the caller's colour keeps its own alpha.
QColor withAlpha(QColor c, qreal alpha) {
    c.setAlphaF(float(alpha));
    return c;
}

// Linear blend per channel in floating point: t 0 gives a, t 1 gives b, and t 0.5 between black
// and white gives a grey of 0.5 in each channel.
QColor mix(const QColor &a, const QColor &b, qreal t) {
    const auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()),
                            lerp(a.blueF(), b.blueF()), lerp(a.alphaF(), b.alphaF()));
}

// Fades every colour of a gadget from `a` to `b`; every other value is taken from `b`.
template <class Gadget> Gadget mixColors(const Gadget &a, const Gadget &b, qreal t) {
    // Starting from b means every non-colour property jumps to the target on the first step.
    Gadget out = b;
    const QMetaObject &mo = Gadget::staticMetaObject;
    // Starting at propertyOffset visits only the properties declared on Gadget itself.
    for (int i = mo.propertyOffset(); i < mo.propertyCount(); ++i) {
        const QMetaProperty p = mo.property(i);
        // A Palette's brightness or a scheme's dark flag is skipped here and keeps b's value.
        if (p.metaType().id() != QMetaType::QColor) continue;
        p.writeOnGadget(&out, mix(qvariant_cast<QColor>(p.readOnGadget(&a)),
                                  qvariant_cast<QColor>(p.readOnGadget(&b)), t));
    }
    return out;
}

ThemeLook mixLooks(const ThemeLook &a, const ThemeLook &b, qreal t) {
    ThemeLook out = b;
    out.palette = mixColors(a.palette, b.palette, t);
    out.scheme = mixColors(a.scheme, b.scheme, t);
    // windowBackground is a plain member, not a gadget property, so it is mixed on its own.
    out.windowBackground = mix(a.windowBackground, b.windowBackground, t);
    // A ComponentStyle added to ThemeLook but not to this list would switch at the start of a fade
    // instead of blending.
    ComponentStyle ThemeLook::*const components[] = {
        &ThemeLook::appBar,     &ThemeLook::filledButton,  &ThemeLook::outlinedButton,
        &ThemeLook::textButton, &ThemeLook::textField,     &ThemeLook::card,
        &ThemeLook::chip,       &ThemeLook::navigationBar, &ThemeLook::notice,
        &ThemeLook::dialog,     &ThemeLook::bottomSheet,   &ThemeLook::slider,
    };
    for (auto c : components)
        out.*c = mixColors(a.*c, b.*c, t);
    return out;
}
} // namespace

QString registerAppFonts() {
    // The static is initialised once per process, so the fonts are registered and the application
    // font set only on the first call.
    static const QString family = [] {
        QDirIterator it(u":/qt/qml/Tolami/app/theme/fonts"_s, {u"*.ttf"_s});
        while (it.hasNext())
            QFontDatabase::addApplicationFont(it.next());
        // "Avenir" is the house face; where the machine lacks it, the bundled Manrope stands in.
        const QString inUse = QFontDatabase::hasFamily(u"Avenir"_s) ? u"Avenir"_s : u"Manrope"_s;
        QFont f = QGuiApplication::font();
        // Avenir is listed first even when missing, with the family actually in use after it.
        f.setFamilies({u"Avenir"_s, inUse});
        QGuiApplication::setFont(f);
        return inUse;
    }();
    return family;
}

ThemeLook buildAppTheme(AppThemeId id) {
    ThemeLook t;
    t.id = id;
    t.palette = Palette::of(id);
    t.scheme = ColorScheme::forTheme(id);
    t.windowBackground = t.palette.background;
    // AppTheme replaces this with the family registerAppFonts returned.
    t.fontFamily = u"Avenir"_s;
    const Palette &p = t.palette;
    const QColor white = Qt::white;

    t.appBar.background = p.background;
    t.appBar.foreground = p.onBar;
    t.appBar.elevation = 0;
    t.appBar.titleAtStart = true;

    t.filledButton.background = p.primary;
    t.filledButton.foreground = white;
    t.filledButton.minWidth = 160;
    t.filledButton.minHeight = 52;
    t.filledButton.maxWidth = 480;
    t.filledButton.maxHeight = 56;
    t.filledButton.radius = 18;
    t.filledButton.fontSize = 15;
    t.filledButton.fontWeight = 700;
    t.filledButton.letterSpacing = 0.1;
    t.filledButton.elevation = 2;

    t.outlinedButton.foreground = p.primary;
    t.outlinedButton.border = p.outline;
    t.outlinedButton.borderWidth = 1;
    t.outlinedButton.minWidth = 140;
    t.outlinedButton.minHeight = 48;
    t.outlinedButton.maxWidth = 480;
    t.outlinedButton.maxHeight = 52;
    t.outlinedButton.radius = 16;
    t.outlinedButton.fontSize = 14;
    t.outlinedButton.fontWeight = 600;

    t.textButton.foreground = p.primary;
    t.textButton.radius = 12;
    t.textButton.fontSize = 14;
    t.textButton.fontWeight = 600;

    t.textField.background = p.field;
    t.textField.radius = 16;
    t.textField.border = p.outline;
    t.textField.borderWidth = 1;
    t.textField.focusBorder = p.primary;
    t.textField.focusBorderWidth = 1.5;
    // This label colour is the same in every theme; the chip label below follows the ink instead.
    t.textField.label = QColor::fromRgba(0xFF5F555A);
    t.textField.floatingLabel = true;

    t.card.background = p.card;
    t.card.shadow = withAlpha(p.primary, 0.14);
    t.card.elevation = 3;
    t.card.margin = 0;
    t.card.radius = 24;
    t.card.border = p.outline;
    t.card.borderWidth = 1;

    t.chip.background = p.outline;
    t.chip.selected = p.primary;
    t.chip.radius = 30;
    // Taken from the ink's set for this id, so gece gets the dark set's text colour and every
    // other id the light one.
    t.chip.label = QColor::fromRgba(AppInk::valuesFor(id).text);
    t.chip.selectedForeground = white;

    t.navigationBar.background = p.navigation;
    t.navigationBar.indicator = p.outline;
    t.navigationBar.fontSize = 11;
    t.navigationBar.fontWeight = 600;

    t.notice.background = p.notice;
    t.notice.foreground = white;
    t.notice.radius = 14;
    t.notice.floating = true;

    t.dialog.background = p.card;
    t.dialog.radius = 24;

    t.bottomSheet.background = p.card;
    t.bottomSheet.radius = 24;
    t.bottomSheet.topCornersOnly = true;
    t.bottomSheet.handleShown = true;
    t.bottomSheet.handle = p.outline;

    t.slider.trackHeight = 4;
    t.slider.selected = p.primary;
    t.slider.foreground = p.primary;
    t.slider.inactiveTrack = p.outline;
    t.slider.overlay = withAlpha(p.primary, 0.12);
    return t;
}

AppTheme &AppTheme::instance() {
    static auto *theme = new AppTheme; // process-wide, shared with QML
    return *theme;
}

AppTheme *AppTheme::create(QQmlEngine *, QJSEngine *) {
    QJSEngine::setObjectOwnership(&instance(), QJSEngine::CppOwnership);
    return &instance();
}

AppTheme::AppTheme() {
    // Starts from whatever ThemeController holds when AppTheme is first used; with nothing applied
    // yet that is system, drawn as bordo.
    const ThemeLook start = buildAppTheme(ThemeController::instance().drawnId());
    // All three looks start equal, so readers before any fade see the start look.
    m_from = m_target = m_shown = start;
    m_shown.fontFamily = m_target.fontFamily = registerAppFonts();
    m_fade.setDuration(animationMs);
    m_fade.setStartValue(0.0);
    m_fade.setEndValue(1.0);
    m_fade.setEasingCurve(QEasingCurve::InOutQuad);
    // Each animation value is the eased weight t toward m_target; the shown look is rebuilt and
    // QML told.
    connect(&m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_shown = mixLooks(m_from, m_target, v.toReal());
        Q_EMIT changed();
    });
    // Ends with the shown look set to the target itself, whatever the last eased value was.
    connect(&m_fade, &QVariantAnimation::finished, this, [this] {
        m_shown = m_target;
        Q_EMIT changed();
    });
    connect(&ThemeController::instance(), &ThemeController::currentChanged, this, &AppTheme::follow);
}

void AppTheme::follow() {
    const AppThemeId id = ThemeController::instance().drawnId();
    // Compares drawn ids, so switching between system and bordo starts no fade.
    if (id == m_target.id) return;
    m_fade.stop();
    // Fading from the shown look lets a change made mid-fade continue from the half-blended
    // colours instead of jumping.
    m_from = m_shown;
    m_target = buildAppTheme(id);
    // buildAppTheme writes Avenir, so the registered family is carried over.
    m_target.fontFamily = m_from.fontFamily;
    m_fade.start();
}

void AppTheme::finishFade() {
    if (!animating()) return;
    // Moving to the end before stopping emits the final value; the assignment after makes the
    // target shown either way.
    m_fade.setCurrentTime(m_fade.duration());
    m_fade.stop();
    m_shown = m_target;
    Q_EMIT changed();
}
