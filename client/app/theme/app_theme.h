/*
 * Declares the data a theme is drawn with and the singleton that serves it to QML. ComponentStyle
 * is one flat value of colours, sizes and flags shared by every component kind. ThemeLook gathers
 * the palette, scheme, window background, font and one ComponentStyle per component. AppTheme
 * exposes the shown look field by field under a single changed signal, while dark reads the
 * target, so it flips at the start of a fade.
 */
#pragma once
// The complete look of a theme (buildAppTheme) and the process-wide AppTheme that the frame
// and the styled controls read: the look of the theme in force, faded over 200 ms on a change.

#include "theme/color_scheme.h"
#include "theme/palette.h"
#include "theme/theme_controller.h"

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantAnimation>

// The settings of one kind of component; each kind uses the fields that apply to it.
struct ComponentStyle {
    // Being a gadget lets mixColors walk the colour properties through the meta-object; a colour
    // member without a Q_PROPERTY here would not fade.
    Q_GADGET
    QML_VALUE_TYPE(componentStyle)
    Q_PROPERTY(QColor background MEMBER background)
    Q_PROPERTY(QColor foreground MEMBER foreground)
    Q_PROPERTY(QColor border MEMBER border)
    Q_PROPERTY(QColor focusBorder MEMBER focusBorder)
    Q_PROPERTY(QColor selected MEMBER selected)
    Q_PROPERTY(QColor selectedForeground MEMBER selectedForeground)
    Q_PROPERTY(QColor label MEMBER label)
    Q_PROPERTY(QColor indicator MEMBER indicator)
    Q_PROPERTY(QColor handle MEMBER handle)
    Q_PROPERTY(QColor shadow MEMBER shadow)
    Q_PROPERTY(QColor overlay MEMBER overlay)
    Q_PROPERTY(QColor inactiveTrack MEMBER inactiveTrack)
    Q_PROPERTY(qreal radius MEMBER radius)
    Q_PROPERTY(qreal minWidth MEMBER minWidth)
    Q_PROPERTY(qreal minHeight MEMBER minHeight)
    Q_PROPERTY(qreal maxWidth MEMBER maxWidth)
    Q_PROPERTY(qreal maxHeight MEMBER maxHeight)
    Q_PROPERTY(qreal fontSize MEMBER fontSize)
    Q_PROPERTY(int fontWeight MEMBER fontWeight)
    Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing)
    Q_PROPERTY(qreal elevation MEMBER elevation)
    Q_PROPERTY(qreal borderWidth MEMBER borderWidth)
    Q_PROPERTY(qreal focusBorderWidth MEMBER focusBorderWidth)
    Q_PROPERTY(qreal trackHeight MEMBER trackHeight)
    Q_PROPERTY(qreal margin MEMBER margin)
    Q_PROPERTY(bool titleAtStart MEMBER titleAtStart)
    Q_PROPERTY(bool floatingLabel MEMBER floatingLabel)
    Q_PROPERTY(bool floating MEMBER floating)
    Q_PROPERTY(bool topCornersOnly MEMBER topCornersOnly)
    Q_PROPERTY(bool handleShown MEMBER handleShown)

public:
    // Colours default to transparent, so fields a component kind never sets are valid colours that
    // blend as transparent; sizes default to zero.
    QColor background = Qt::transparent;
    QColor foreground = Qt::transparent;
    QColor border = Qt::transparent;
    QColor focusBorder = Qt::transparent;
    QColor selected = Qt::transparent;
    QColor selectedForeground = Qt::transparent;
    QColor label = Qt::transparent;
    QColor indicator = Qt::transparent;
    QColor handle = Qt::transparent;
    QColor shadow = Qt::transparent;
    QColor overlay = Qt::transparent;
    QColor inactiveTrack = Qt::transparent;
    qreal radius = 0;
    qreal minWidth = 0;
    qreal minHeight = 0;
    qreal maxWidth = 0;
    qreal maxHeight = 0;
    qreal fontSize = 0;
    // On the 100 to 900 weight scale of Qt fonts, where 400 is normal; buildAppTheme sets 600 or
    // 700 where bolder text is wanted. Not a colour, so it jumps during a fade.
    int fontWeight = 400;
    qreal letterSpacing = 0;
    qreal elevation = 0;
    qreal borderWidth = 0;
    qreal focusBorderWidth = 0;
    qreal trackHeight = 0;
    qreal margin = 0;
    bool titleAtStart = false;
    bool floatingLabel = false;
    bool floating = false;
    bool topCornersOnly = false;
    bool handleShown = false;

    bool operator==(const ComponentStyle &) const = default;
};

// Everything the frame is drawn with for one theme.
struct ThemeLook {
    // buildAppTheme always sets this, and AppTheme::follow compares it with the drawn id to decide
    // whether to fade.
    AppThemeId id = AppThemeId::Bordo;
    Palette palette;
    ColorScheme scheme;
    // Set from palette.background by buildAppTheme.
    QColor windowBackground;
    // Filled by AppTheme from registerAppFonts and never blended.
    QString fontFamily;
    ComponentStyle appBar;
    ComponentStyle filledButton;
    ComponentStyle outlinedButton;
    ComponentStyle textButton;
    ComponentStyle textField;
    ComponentStyle card;
    ComponentStyle chip;
    ComponentStyle navigationBar;
    ComponentStyle notice;
    ComponentStyle dialog;
    ComponentStyle bottomSheet;
    ComponentStyle slider;

    // Follows the palette's brightness, which only gece sets to dark.
    bool dark() const { return palette.brightness == Palette::Brightness::Dark; }
};

// The look of `id`, chosen by the id's position ("system" gives bordo).
ThemeLook buildAppTheme(AppThemeId id);

// Registers the bundled font once and makes the program's family the application font:
// "Avenir" when the machine has it, else the bundled Manrope. Returns the family in use.
QString registerAppFonts();

// Made on first use of instance() and never deleted; create hands that same object to QML with C++
// ownership so the engine does not free it.
class AppTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(Palette palette READ palette NOTIFY changed)
    Q_PROPERTY(ColorScheme scheme READ scheme NOTIFY changed)
    Q_PROPERTY(QColor background READ background NOTIFY changed)
    Q_PROPERTY(QString fontFamily READ fontFamily CONSTANT)
    Q_PROPERTY(ComponentStyle appBar READ appBar NOTIFY changed)
    Q_PROPERTY(ComponentStyle filledButton READ filledButton NOTIFY changed)
    Q_PROPERTY(ComponentStyle outlinedButton READ outlinedButton NOTIFY changed)
    Q_PROPERTY(ComponentStyle textButton READ textButton NOTIFY changed)
    Q_PROPERTY(ComponentStyle textField READ textField NOTIFY changed)
    Q_PROPERTY(ComponentStyle card READ card NOTIFY changed)
    Q_PROPERTY(ComponentStyle chip READ chip NOTIFY changed)
    Q_PROPERTY(ComponentStyle navigationBar READ navigationBar NOTIFY changed)
    Q_PROPERTY(ComponentStyle notice READ notice NOTIFY changed)
    Q_PROPERTY(ComponentStyle dialog READ dialog NOTIFY changed)
    Q_PROPERTY(ComponentStyle bottomSheet READ bottomSheet NOTIFY changed)
    Q_PROPERTY(ComponentStyle slider READ slider NOTIFY changed)
    Q_PROPERTY(QColor burgundy READ burgundy CONSTANT)
    Q_PROPERTY(QColor gold READ gold CONSTANT)
    Q_PROPERTY(QColor darkBurgundy READ darkBurgundy CONSTANT)
    Q_PROPERTY(QColor sage READ sage CONSTANT)
    Q_PROPERTY(QColor errorRed READ errorRed CONSTANT)

public:
    // Fade length in milliseconds; a theme change reaches its target look after this long unless
    // finishFade ends it sooner.
    static constexpr int animationMs = 200;

    static AppTheme &instance();
    static AppTheme *create(QQmlEngine *, QJSEngine *);

    // The look on screen (mid-fade while a change is animated).
    const ThemeLook &look() const { return m_shown; }
    // The look being faded to (the theme in force, "system" drawn as "bordo").
    const ThemeLook &target() const { return m_target; }
    bool animating() const { return m_fade.state() == QAbstractAnimation::Running; }
    // Ends a running fade at once (screenshots and tests).
    void finishFade();

    // Reads the target, so dark changes at the start of a fade while colours are still blending.
    bool dark() const { return m_target.dark(); }
    // Each getter returns a copy of the shown look, read again after each changed signal.
    Palette palette() const { return m_shown.palette; }
    ColorScheme scheme() const { return m_shown.scheme; }
    QColor background() const { return m_shown.windowBackground; }
    QString fontFamily() const { return m_shown.fontFamily; }
    ComponentStyle appBar() const { return m_shown.appBar; }
    ComponentStyle filledButton() const { return m_shown.filledButton; }
    ComponentStyle outlinedButton() const { return m_shown.outlinedButton; }
    ComponentStyle textButton() const { return m_shown.textButton; }
    ComponentStyle textField() const { return m_shown.textField; }
    ComponentStyle card() const { return m_shown.card; }
    ComponentStyle chip() const { return m_shown.chip; }
    ComponentStyle navigationBar() const { return m_shown.navigationBar; }
    ComponentStyle notice() const { return m_shown.notice; }
    ComponentStyle dialog() const { return m_shown.dialog; }
    ComponentStyle bottomSheet() const { return m_shown.bottomSheet; }
    ComponentStyle slider() const { return m_shown.slider; }
    // Brand colours are static and the same in every theme, hence CONSTANT.
    static QColor burgundy() { return QColor::fromRgba(brand::burgundy); }
    static QColor gold() { return QColor::fromRgba(brand::gold); }
    static QColor darkBurgundy() { return QColor::fromRgba(brand::darkBurgundy); }
    static QColor sage() { return QColor::fromRgba(brand::sage); }
    static QColor errorRed() { return QColor::fromRgba(brand::errorRed); }

Q_SIGNALS:
    void changed();

private:
    AppTheme();
    void follow();

    // The shown look when the latest fade began.
    ThemeLook m_from;
    // The look of the drawn theme in force.
    ThemeLook m_target;
    // What QML reads: m_from mixed toward m_target while fading, otherwise equal to m_target.
    ThemeLook m_shown;
    // Runs from 0 to 1 with InOutQuad easing; its value is the mix weight.
    QVariantAnimation m_fade;
};
