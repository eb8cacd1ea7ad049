// Renders every registered view and state in each requested theme to <out>/<name>-<theme>.png,
// inside the themed frame; fails when a view does not load or logs any QML warning.
//   tolami_screens [--out DIR] [--themes system,bordo,...] [--only SUBSTRING]

#include "qml_warning_trap.h"
#include "screen_registry.h"
#include "screenshot.h"

#include "theme/app_theme.h"
#include "theme/theme_controller.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QQuickStyle>
#include <QtQml/QQmlExtensionPlugin>

#include <cstdio>

// Links the statically built QML plugin into this program so the frame's `import Tolami` resolves
// without loading a plugin at run time.
Q_IMPORT_QML_PLUGIN(TolamiPlugin)

using namespace Qt::StringLiterals;

// Function-local static: the registry is built on first use. The ScreenRegistration objects in
// other files call instance() from their static initializers, which run before main in no fixed
// order across files, and still find it constructed.
ScreenRegistry &ScreenRegistry::instance() {
    static ScreenRegistry registry;
    return registry;
}

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(u"TolamiScreens"_s);
    QApplication::setApplicationName(u"TolamiScreens"_s);
    QQuickStyle::setStyle(u"Material"_s);
    registerAppFonts();
    // From here on, every QML warning is recorded until QmlWarningTrap::clear() is called. The
    // previous handler is restored when main returns.
    QmlWarningTrap trap;

    QCommandLineParser args;
    args.addOption({u"out"_s, u"Folder of the pictures."_s, u"dir"_s, u"build/screens"_s});
    args.addOption(
        {u"themes"_s, u"Themes, comma-separated."_s, u"names"_s, u"system,bordo,okyanus,orman,gece"_s});
    args.addOption({u"only"_s, u"Only states whose name contains this."_s, u"text"_s});
    args.process(app);

    int failures = 0;
    int written = 0;
    // Each registered state is rendered once per theme. With --only, states whose name lacks the
    // text are skipped, so `--only shell` keeps both shell-rail and shell-bottom-bar.
    for (const ScreenState &state : ScreenRegistry::instance().states()) {
        if (args.isSet(u"only"_s) && !state.name.contains(args.value(u"only"_s))) continue;
        for (const QString &themeName : args.value(u"themes"_s).split(u',', Qt::SkipEmptyParts)) {
            const AppThemeId id = theme::fromName(themeName);
            // A name that does not map back to itself through fromName and name is treated as
            // unknown. The whole run stops with exit code 2, even if pictures were already
            // written.
            if (theme::name(id) != themeName) {
                std::fprintf(stderr, "unknown theme %s\n", qPrintable(themeName));
                return 2;
            }
            ThemeController::instance().apply(id);
            AppTheme::instance().finishFade();
            // Warnings left from the previous state or theme are dropped, so only this view's load
            // and grab can fail it.
            QmlWarningTrap::clear();

            // properties() is called again for every theme, so each harness gets fresh objects. A
            // state without it gets an empty map.
            ViewHarness view(state.view, state.properties ? state.properties() : QVariantMap{}, state.size);
            if (!view.ok() || !view.item()) {
                std::fprintf(stderr, "FAIL %s-%s: the view did not load\n", qPrintable(state.name),
                             qPrintable(themeName));
                ++failures;
                continue;
            }
            if (state.prepare) state.prepare(view.item());
            // The picture is saved before the warnings are checked. A state that fails on warnings
            // still leaves its PNG on disk, but it is not counted as written.
            const QString path =
                savePng(view.grab(state.settleMs), args.value(u"out"_s), state.name + u'-' + themeName);
            const QStringList warnings = QmlWarningTrap::warnings();
            if (!warnings.isEmpty()) {
                std::fprintf(stderr, "FAIL %s-%s: QML warnings\n", qPrintable(state.name),
                             qPrintable(themeName));
                ++failures;
                continue;
            }
            std::printf("wrote %s\n", qPrintable(path));
            ++written;
        }
    }
    QmlWarningTrap::clear();
    std::printf("%d written, %d failed\n", written, failures);
    // Exit code 0 needs no failure and at least one picture. An --only filter that matches nothing
    // therefore exits with 1.
    return failures == 0 && written > 0 ? 0 : 1;
}
