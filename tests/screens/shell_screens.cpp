// The signed-in shell in both layouts, and the notification question over it.

#include "await.h"
#include "screen_registry.h"
#include "scripted_location_provider.h"

#include "config/app_config.h"
#include "core/ui.h"
#include "screens/main_shell.h"
#include "services/api_client.h"
#include "services/secure_storage.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace {

// A shell whose background work finds no server and no position, so the pictures show only
// what the shell itself draws. `asked` leaves the notification question due.
QVariantMap shellFrame(bool asked)
{
    static auto *network = new QNetworkAccessManager;
    static auto *location = [] {
        auto *p = new ScriptedLocationProvider;
        p->position.reset();
        LocationProvider::install(p);
        return p;
    }();
    Q_UNUSED(location)
    auto *storage = SecureStorage::inMemory().release();
    if (!asked) test::await(storage->write(u"notif_prompt_done"_s, u"true"_s));
    auto *api = new ApiClient(u"http://127.0.0.1:9"_s, *storage, *network, storage);
    auto *ui = new Ui;
    auto *shell = new MainShell(
        *api, *storage, [] {}, AppConfig::built(), *ui, ui);
    return {{u"ui"_s, QVariant::fromValue(ui)}, {u"shell"_s, QVariant::fromValue(shell)}};
}

const QUrl frame(u"qrc:/screens/qml/ShellFrame.qml"_s);

const ScreenRegistration rail{{
    .name = u"shell-rail"_s,
    .view = frame,
    .properties = [] { return shellFrame(false); },
    .size = {1100, 760},
}};

const ScreenRegistration wide{{
    .name = u"shell-rail-wide"_s,
    .view = frame,
    .properties = [] { return shellFrame(false); },
    .size = {1500, 800},
    .prepare = [](QObject *view) { view->property("shell").value<MainShell *>()->setTabIndex(3); },
}};

const ScreenRegistration bottom{{
    .name = u"shell-bottom-bar"_s,
    .view = frame,
    .properties = [] { return shellFrame(false); },
    .size = {420, 860},
    .prepare = [](QObject *view) { view->property("shell").value<MainShell *>()->setTabIndex(4); },
}};

const ScreenRegistration question{{
    .name = u"shell-notification-question"_s,
    .view = frame,
    .properties = [] { return shellFrame(true); },
    .size = {1100, 760},
    .settleMs = 700,
}};

} // namespace
