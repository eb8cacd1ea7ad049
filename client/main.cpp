/*
 * Sets up the desktop client and runs its event loop. It first fixes the application identity,
 * style and fonts, then builds the secure storage, network manager and API client that the root
 * object is constructed from. Next it loads the main QML file with that root object as its "app"
 * initial property and hands the first root window, if any, to the tray. Finally it calls restore
 * on the root's entry before starting the loop.
 */
#include "app.h"
#include "config/app_config.h"
#include "core/engine_setup.h"
#include "services/api_client.h"
#include "services/secure_storage.h"
#include "services/session.h"
#include "services/tray_service.h"
#include "theme/app_theme.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QWindow>
#include <QtQml/QQmlExtensionPlugin>

Q_IMPORT_QML_PLUGIN(TolamiPlugin)

int main(int argc, char *argv[])
{
    // Widgets are needed for the tray icon.
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tolami"));
    QApplication::setApplicationName(QStringLiteral("Tolami"));
    QApplication::setApplicationVersion(AppConfig::version());
    QQuickStyle::setStyle(QStringLiteral("Material"));
    registerAppFonts();

    const AppConfig &config = AppConfig::built();
    Session::instance().setApiBase(config.apiBaseUrl);

    const auto storage = SecureStorage::openDefault();
    QNetworkAccessManager network;
    ApiClient api(config.apiBaseUrl, *storage, network);

    NuvexApp root(config, api, *storage);
    // Declared after root, so the engine and its QML objects are destroyed before root, api,
    // network and storage, which they may still reference.
    QQmlApplicationEngine engine;
    prepareEngine(engine);
    engine.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&root)}});
    // Queued, so the exit request is delivered once QApplication::exec starts, which then returns
    // 1.
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Tolami/app/Main.qml")));
    const auto roots = engine.rootObjects();
    // A null window goes to initTray when nothing was created or when the first root object is not
    // a QWindow.
    initTray(roots.isEmpty() ? nullptr : qobject_cast<QWindow *>(roots.first()));

    root.entry()->restore();
    return QApplication::exec();
}
