// The shared screen elements and the styled controls, in their states.

#include "picture_server.h"
#include "screen_registry.h"

#include "core/ui.h"
#include "services/session.h"

#include <QCoro/QCoroTask>

using namespace Qt::StringLiterals;

namespace {
// Serves the avatar picture of the gallery as if it came from the API.
QVariantMap withPicture() {
    // One server for the whole run: it is created on the first call and never deleted, and later
    // themes reuse it and its port.
    static PictureServer *server = [] {
        auto *s = new PictureServer;
        s->serve(u"/media/ayse.png"_s, PictureServer::portraitPng(160));
        return s;
    }();
    // Each call points the Session at the server again and returns an empty map. The gallery gets
    // no initial properties; only the Session changes.
    Session::instance().setApiBase(server->origin());
    Session::instance().setAccessToken(u"gallery-token"_s);
    return {};
}

// A coroutine so the gallery can raise a two-button question. The chosen key is awaited and then
// discarded.
QCoro::Task<> askInGallery(Ui *ui) {
    DialogSpec spec;
    spec.title = u"Hesabı sil"_s;
    spec.text = u"Bu işlem geri alınamaz."_s;
    spec.keys = QStringList{u"cancel"_s, u"delete"_s};
    spec.labels = QStringList{u"Vazgeç"_s, u"Sil"_s};
    co_await ui->ask(spec);
}

const ScreenRegistration elements{{
    .name = u"widgets"_s,
    .view = QUrl(u"qrc:/screens/qml/WidgetsGallery.qml"_s),
    .properties = withPicture,
    .size = {1100, 1000},
}};

const ScreenRegistration controls{{
    .name = u"controls"_s,
    .view = QUrl(u"qrc:/screens/qml/ControlsGallery.qml"_s),
    .size = {1100, 900},
    .prepare =
        [](QObject *view) {
            // The focused field shows its primary border.
            if (auto *field = view->findChild<QObject *>(u"focusedField"_s))
                QMetaObject::invokeMethod(field, "forceActiveFocus");
        },
}};

const ScreenRegistration frame{{
    .name = u"frame-dialog"_s,
    .view = QUrl(u"qrc:/screens/qml/FrameGallery.qml"_s),
    .properties =
        [] {
            // A new Ui for every theme, passed without a parent into the frame's properties.
            return QVariantMap{{u"ui"_s, QVariant::fromValue(new Ui)}};
        },
    .size = {900, 640},
    .prepare =
        [](QObject *view) {
            auto *ui = view->property("ui").value<Ui *>();
            ui->notice(u"Mesaj gönderilemedi"_s);
            // The task is started without being awaited, so prepare returns at once. The grab then
            // follows while the question is still outstanding, next to the notice shown just
            // before.
            askInGallery(ui);
        },
}};
} // namespace
