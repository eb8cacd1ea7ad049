// Themes: the stored choice, the ink, the palettes, the generated scheme and the frame's look.

#include "await.h"
#include "test_main.h"

#include "services/secure_storage.h"
#include "theme/app_ink.h"
#include "theme/app_theme.h"
#include "theme/color_scheme.h"
#include "theme/generated_schemes.h"
#include "theme/palette.h"
#include "theme/theme_controller.h"

#include <QSignalSpy>

using namespace Qt::StringLiterals;

// Registers the enum with the meta-type system so that it can serve as a QTest data column.
Q_DECLARE_METATYPE(AppThemeId)

class ThemeTest : public QObject {
    Q_OBJECT

private:
    // Both are singletons shared by every test, which is why init resets them before each one.
    ThemeController &themes = ThemeController::instance();
    AppInk &ink = AppInk::instance();

private Q_SLOTS:
    // Runs before each test: it applies System and finishes any fade, so no test starts
    // mid-animation or with the previous test's theme.
    void init() {
        themes.apply(AppThemeId::System);
        AppTheme::instance().finishFade();
    }

    void namesAndLabels() {
        // The order of AppThemeId matches this list: for each of the theme::count ids,
        // theme::name(AppThemeId(i)) must equal names[i].
        const QStringList names{u"system"_s, u"bordo"_s, u"okyanus"_s, u"orman"_s, u"gece"_s};
        // labels() are display texts and differ from the stored names, for example "Sistem"
        // against "system".
        QCOMPARE(themes.labels(),
                 (QStringList{u"Sistem"_s, u"Bordo"_s, u"Okyanus"_s, u"Orman"_s, u"Gece"_s}));
        for (int i = 0; i < theme::count; ++i)
            QCOMPARE(theme::name(AppThemeId(i)), names[i]);
    }

    void restore_data() {
        QTest::addColumn<QString>("stored"); // "<absent>" for no value
        QTest::addColumn<AppThemeId>("before");
        QTest::addColumn<AppThemeId>("expected");
        // The before column is applied first so that each row shows restore actually changing the
        // theme, for example from Gece to System.
        QTest::newRow("system") << u"system"_s << AppThemeId::Gece << AppThemeId::System;
        QTest::newRow("bordo") << u"bordo"_s << AppThemeId::System << AppThemeId::Bordo;
        QTest::newRow("okyanus") << u"okyanus"_s << AppThemeId::System << AppThemeId::Okyanus;
        QTest::newRow("orman") << u"orman"_s << AppThemeId::System << AppThemeId::Orman;
        QTest::newRow("gece") << u"gece"_s << AppThemeId::System << AppThemeId::Gece;
        // An unknown name, a label used in place of a name, and empty text all fall back to
        // System.
        QTest::newRow("unknown name") << u"mavi"_s << AppThemeId::Gece << AppThemeId::System;
        QTest::newRow("label is not a name") << u"Gece"_s << AppThemeId::Orman << AppThemeId::System;
        QTest::newRow("empty text") << QString() << AppThemeId::Gece << AppThemeId::System;
        // For this row nothing is written, so theme_id is missing from storage altogether.
        QTest::newRow("absent at start") << u"<absent>"_s << AppThemeId::System << AppThemeId::System;
    }

    void restore() {
        QFETCH(QString, stored);
        QFETCH(AppThemeId, before);
        QFETCH(AppThemeId, expected);
        auto storage = SecureStorage::inMemory();
        // A QString() row is still written, as a null string, unlike the "<absent>" row.
        if (stored != u"<absent>"_s) test::await(storage->write(u"theme_id"_s, stored));
        themes.apply(before);

        test::await(themes.restore(*storage));

        QCOMPARE(themes.current(), expected);
        // System is drawn with Bordo, so drawnId differs from current only when the expected id is
        // System.
        QCOMPARE(themes.drawnId(), expected == AppThemeId::System ? AppThemeId::Bordo : expected);
        // Only Gece uses the dark ink set; every other expected id uses the light set.
        const AppInk::Values values = expected == AppThemeId::Gece ? AppInk::dark : AppInk::light;
        QCOMPARE(ink.text().rgba(), values.text);
        QCOMPARE(ink.bubble().rgba(), values.bubble);
    }

    void selectRedrawsThenStores() {
        auto storage = SecureStorage::inMemory();
        QSignalSpy redraws(&themes, &ThemeController::currentChanged);

        auto task = themes.select(*storage, AppThemeId::Gece);
        // Before the store has had a chance to run, the frame and the ink already show "gece".
        QCOMPARE(redraws.size(), 1);
        QCOMPARE(themes.current(), AppThemeId::Gece);
        QCOMPARE(ink.text().rgba(), 0xFFF0EAE6u);
        test::await(std::move(task));
        // The stored name "gece" becomes visible in storage only after the task is awaited.
        QCOMPARE(test::await(storage->read(u"theme_id"_s)), std::optional<QString>(u"gece"_s));

        // "system" is stored as such and drawn as "bordo" with the light ink.
        test::await(themes.select(*storage, AppThemeId::System));
        QCOMPARE(test::await(storage->read(u"theme_id"_s)), std::optional<QString>(u"system"_s));
        QCOMPARE(themes.drawnId(), AppThemeId::Bordo);
        QCOMPARE(ink.text().rgba(), 0xFF272329u);
    }

    void selectSurvivesAFailingWrite() {
        auto storage = SecureStorage::inMemory();
        test::await(storage->write(u"theme_id"_s, u"okyanus"_s));
        // Reads keep working and only writes fail, so select below meets a failing write.
        storage->setFailingForTesting(false, true);

        test::await(themes.select(*storage, AppThemeId::Orman)); // does not throw

        QCOMPARE(themes.current(), AppThemeId::Orman);
        // The target look already carries the Orman primary, the same value as the orman row of
        // palettes_data.
        QCOMPARE(AppTheme::instance().target().palette.primary.rgba(), 0xFF3F7A44u);
        // Storage still holds okyanus, so the failed write changed nothing there while select kept
        // the new theme.
        QCOMPARE(test::await(storage->read(u"theme_id"_s)), std::optional<QString>(u"okyanus"_s));
    }

    void inkValues_data() {
        QTest::addColumn<AppThemeId>("id");
        QTest::addColumn<QList<uint>>("values"); // text, subtle, divider, bubble
        const QList<uint> light{0xFF272329, 0xFF5F555A, 0xFFF4E9D7, 0xFFFFFFFF};
        QTest::newRow("system") << AppThemeId::System << light;
        QTest::newRow("bordo") << AppThemeId::Bordo << light;
        QTest::newRow("okyanus") << AppThemeId::Okyanus << light;
        QTest::newRow("orman") << AppThemeId::Orman << light;
        QTest::newRow("gece") << AppThemeId::Gece
                              << QList<uint>{0xFFF0EAE6, 0xFFB9AEAC, 0xFF3A3340, 0xFF38303F};
    }

    void inkValues() {
        QFETCH(AppThemeId, id);
        QFETCH(QList<uint>, values);
        // A theme with the other ink set is applied first, Bordo before Gece and Gece before the
        // rest, so the ink must actually change for the comparison to pass.
        themes.apply(AppThemeId::Gece == id ? AppThemeId::Bordo : AppThemeId::Gece);
        themes.apply(id);
        QCOMPARE(
            (QList<uint>{ink.text().rgba(), ink.subtle().rgba(), ink.divider().rgba(), ink.bubble().rgba()}),
            values);
    }

    void palettes_data() {
        QTest::addColumn<AppThemeId>("id");
        // primary, background, card, navigation, onBar, field, outline, notice
        QTest::addColumn<QList<uint>>("colors");
        QTest::addColumn<bool>("dark");
        const QList<uint> bordo{0xFF7A1F3D, 0xFFFFF8EE, 0xFFFFFFFF, 0xFFFFFFFF,
                                0xFF272329, 0xFFFFFFFF, 0xFFF4E9D7, 0xFF272329};
        // System and Bordo share one colour list.
        QTest::newRow("system") << AppThemeId::System << bordo << false;
        QTest::newRow("bordo") << AppThemeId::Bordo << bordo << false;
        QTest::newRow("okyanus") << AppThemeId::Okyanus
                                 << QList<uint>{0xFF0E7C7B, 0xFFEAF4F3, 0xFFFFFFFF, 0xFFFFFFFF,
                                                0xFF272329, 0xFFFFFFFF, 0xFFD3E6E4, 0xFF123B3B}
                                 << false;
        QTest::newRow("orman") << AppThemeId::Orman
                               << QList<uint>{0xFF3F7A44, 0xFFEFF4EA, 0xFFFFFFFF, 0xFFFFFFFF,
                                              0xFF272329, 0xFFFFFFFF, 0xFFD9E5CF, 0xFF1E3320}
                               << false;
        QTest::newRow("gece") << AppThemeId::Gece
                              << QList<uint>{0xFF7A1F3D, 0xFF211C24, 0xFF2B2530, 0xFF262027,
                                             0xFFFFFFFF, 0xFF2C2631, 0xFF3A3340, 0xFF332C38}
                              << true;
    }

    void palettes() {
        QFETCH(AppThemeId, id);
        QFETCH(QList<uint>, colors);
        QFETCH(bool, dark);
        const Palette p = Palette::of(id);
        QCOMPARE((QList<uint>{p.primary.rgba(), p.background.rgba(), p.card.rgba(), p.navigation.rgba(),
                              p.onBar.rgba(), p.field.rgba(), p.outline.rgba(), p.notice.rgba()}),
                 colors);
        // Only the gece row is dark.
        QCOMPARE(p.brightness == Palette::Brightness::Dark, dark);

        // The scheme: the listed roles fixed, the rest as generated for the seed and brightness.
        const ColorScheme s = ColorScheme::forTheme(id);
        const ColorScheme g = ColorScheme::generated(id);
        QCOMPARE(s.primary.rgba(), colors[0]);
        QCOMPARE(s.secondary.rgba(), 0xFFC89B3Cu);
        QCOMPARE(s.surface.rgba(), colors[1]);
        QCOMPARE(s.error.rgba(), 0xFFB3261Eu);
        QCOMPARE(s.onPrimary, g.onPrimary);
        QCOMPARE(s.primaryContainer, g.primaryContainer);
        QCOMPARE(s.surfaceContainerHighest, g.surfaceContainerHighest);
        QCOMPARE(s.outline, g.outline);
        QCOMPARE(s.dark, dark);
        // A generated scheme of the right brightness: light surfaces for light themes, dark for "gece".
        QCOMPARE(g.surfaceContainerHighest.lightnessF() < 0.5, dark);
        QCOMPARE(g.onSurface.lightnessF() > 0.5, dark);
        QVERIFY(g.primary != s.primary); // the seed is not simply copied: the tonal rule ran
    }

    void generatedTableHasEveryRole() {
        int roles = 0;
// The X-macro expands once per role listed in TOLAMI_SCHEME_ROLES, and each expansion adds one to
// roles.
#define TOLAMI_COUNT_ROLE(role) ++roles;
        // The count must match generated::schemeRoleCount and ColorScheme's own properties plus
        // one for the brightness flag; propertyCount minus propertyOffset leaves out inherited
        // properties.
        TOLAMI_SCHEME_ROLES(TOLAMI_COUNT_ROLE)
#undef TOLAMI_COUNT_ROLE
        QCOMPARE(roles, generated::schemeRoleCount);
        // Every role of the gadget is one of the generated ones plus the brightness flag.
        QCOMPARE(ColorScheme::staticMetaObject.propertyCount() -
                     ColorScheme::staticMetaObject.propertyOffset(),
                 roles + 1);
    }

    void componentTable() {
        const ThemeLook bordo = buildAppTheme(AppThemeId::Bordo);
        // System must build the same palette and card style as Bordo.
        const ThemeLook system = buildAppTheme(AppThemeId::System);
        QCOMPARE(system.palette, bordo.palette);
        QCOMPARE(system.card, bordo.card);
        QCOMPARE(bordo.windowBackground.rgba(), 0xFFFFF8EEu);
        QCOMPARE(bordo.fontFamily, u"Avenir"_s);

        const ThemeLook gece = buildAppTheme(AppThemeId::Gece);
        QVERIFY(gece.dark());
        QCOMPARE(gece.appBar.background.rgba(), 0xFF211C24u);
        QCOMPARE(gece.appBar.foreground.rgba(), 0xFFFFFFFFu);
        QCOMPARE(gece.appBar.elevation, 0.0);
        QVERIFY(gece.appBar.titleAtStart);

        const ComponentStyle &filled = bordo.filledButton;
        QCOMPARE((QList<qreal>{filled.minWidth, filled.minHeight, filled.maxWidth, filled.maxHeight,
                               filled.radius, filled.fontSize, filled.letterSpacing, filled.elevation}),
                 (QList<qreal>{160, 52, 480, 56, 18, 15, 0.1, 2}));
        QCOMPARE(filled.fontWeight, 700);
        const ComponentStyle &outlined = bordo.outlinedButton;
        QCOMPARE((QList<qreal>{outlined.minWidth, outlined.minHeight, outlined.maxWidth, outlined.maxHeight,
                               outlined.radius, outlined.fontSize}),
                 (QList<qreal>{140, 48, 480, 52, 16, 14}));
        QCOMPARE(outlined.fontWeight, 600);
        QCOMPARE(outlined.border.rgba(), 0xFFF4E9D7u);
        QCOMPARE(bordo.textButton.radius, 12.0);
        QCOMPARE(bordo.textButton.fontWeight, 600);

        const ThemeLook okyanus = buildAppTheme(AppThemeId::Okyanus);
        QCOMPARE(okyanus.textField.background.rgba(), 0xFFFFFFFFu);
        QCOMPARE(okyanus.textField.radius, 16.0);
        QCOMPARE(okyanus.textField.border.rgba(), 0xFFD3E6E4u);
        QCOMPARE(okyanus.textField.focusBorder.rgba(), 0xFF0E7C7Bu);
        QCOMPARE(okyanus.textField.focusBorderWidth, 1.5);
        QCOMPARE(okyanus.textField.label.rgba(), 0xFF5F555Au);
        QVERIFY(okyanus.textField.floatingLabel);

        QCOMPARE(okyanus.card.background.rgba(), 0xFFFFFFFFu);
        // Shadow colour and alpha are checked separately: the rgb must equal the Okyanus primary,
        // and alphaF times 100 must round to 14, i.e. lie between 0.135 and 0.145.
        QCOMPARE(okyanus.card.shadow.rgb(), QColor::fromRgba(0xFF0E7C7B).rgb());
        QCOMPARE(qRound(okyanus.card.shadow.alphaF() * 100), 14);
        QCOMPARE(okyanus.card.elevation, 3.0);
        QCOMPARE(okyanus.card.margin, 0.0);
        QCOMPARE(okyanus.card.radius, 24.0);
        QCOMPARE(okyanus.card.border.rgba(), 0xFFD3E6E4u);

        QCOMPARE(gece.chip.background.rgba(), 0xFF3A3340u);
        QCOMPARE(gece.chip.selected.rgba(), 0xFF7A1F3Du);
        QCOMPARE(gece.chip.radius, 30.0);
        QCOMPARE(gece.chip.label.rgba(), 0xFFF0EAE6u);
        // Chip labels match each theme's ink text value from inkValues_data, the dark one for gece
        // and the light one for bordo.
        QCOMPARE(bordo.chip.label.rgba(), 0xFF272329u);
        QCOMPARE(gece.chip.selectedForeground.rgba(), 0xFFFFFFFFu);

        QCOMPARE(gece.navigationBar.background.rgba(), 0xFF262027u);
        QCOMPARE(gece.navigationBar.indicator.rgba(), 0xFF3A3340u);
        QCOMPARE(gece.navigationBar.fontSize, 11.0);
        QCOMPARE(gece.navigationBar.fontWeight, 600);

        const ThemeLook orman = buildAppTheme(AppThemeId::Orman);
        QCOMPARE(orman.notice.background.rgba(), 0xFF1E3320u);
        QCOMPARE(orman.notice.radius, 14.0);
        QVERIFY(orman.notice.floating);
        QCOMPARE(gece.dialog.background.rgba(), 0xFF2B2530u);
        QCOMPARE(gece.dialog.radius, 24.0);
        QCOMPARE(gece.bottomSheet.background.rgba(), 0xFF2B2530u);
        QCOMPARE(gece.bottomSheet.radius, 24.0);
        QVERIFY(gece.bottomSheet.topCornersOnly && gece.bottomSheet.handleShown);
        QCOMPARE(gece.bottomSheet.handle.rgba(), 0xFF3A3340u);

        QCOMPARE(orman.slider.trackHeight, 4.0);
        QCOMPARE(orman.slider.selected.rgba(), 0xFF3F7A44u);
        QCOMPARE(orman.slider.foreground.rgba(), 0xFF3F7A44u);
        QCOMPARE(orman.slider.inactiveTrack.rgba(), 0xFFD9E5CFu);
        QCOMPARE(orman.slider.overlay.rgb(), QColor::fromRgba(0xFF3F7A44).rgb());
        // Like the card shadow, the overlay must keep the primary rgb, with its alpha rounding to
        // 0.12.
        QCOMPARE(qRound(orman.slider.overlay.alphaF() * 100), 12);
    }

    void frameFadesOver200ms() {
        AppTheme &frame = AppTheme::instance();
        QSignalSpy redraws(&frame, &AppTheme::changed);
        // Starts a fade from the Bordo look left by init to the Gece look.
        themes.apply(AppThemeId::Gece);
        QVERIFY(frame.animating());
        QVERIFY(frame.dark()); // dark mode switches at once, colours fade
        QCOMPARE(frame.target().windowBackground.rgba(), 0xFF211C24u);
        // Within 150 ms, more than one changed signal must arrive and the background must have
        // left its starting value, which shows intermediate frames rather than a single jump.
        QTRY_VERIFY_WITH_TIMEOUT(redraws.size() > 1 && frame.look().windowBackground.rgba() != 0xFFFFF8EEu,
                                 150);
        // At this point the fade is either still mid-way or already finished.
        QVERIFY(frame.look().windowBackground.rgba() != 0xFF211C24u || !frame.animating());
        // The fade must end within 400 ms, twice animationMs, and land exactly on the Gece
        // colours.
        QTRY_VERIFY_WITH_TIMEOUT(!frame.animating(), 400);
        QCOMPARE(frame.background().rgba(), 0xFF211C24u);
        QCOMPARE(frame.card().background.rgba(), 0xFF2B2530u);
        QCOMPARE(AppTheme::animationMs, 200);

        // "system" is drawn exactly as "bordo" and does not fade from "bordo".
        themes.apply(AppThemeId::Bordo);
        // finishFade cuts the Gece-to-Bordo fade short, so the next step starts from a settled
        // Bordo frame.
        frame.finishFade();
        themes.apply(AppThemeId::System);
        // Switching from Bordo to System starts no fade, because the drawn look is identical.
        QVERIFY(!frame.animating());
        QCOMPARE(frame.look().palette, Palette::of(AppThemeId::Bordo));
        QVERIFY(!frame.dark());
    }
};

TOLAMI_TEST_MAIN(ThemeTest)
#include "theme_test.moc"
