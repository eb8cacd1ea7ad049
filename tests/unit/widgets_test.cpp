// The shared screen elements: what they compute, how they draw, and the network pictures they show.

#include "picture_server.h"
#include "screenshot.h"
#include "test_main.h"

#include <QRegularExpression>

#include "core/network_images.h"
#include "services/session.h"
#include "theme/app_icon.h"
#include "theme/app_ink.h"
#include "theme/app_theme.h"
#include "theme/icon_names.h"
#include "theme/theme_controller.h"
#include "widgets/app_widgets.h"

#include <QFile>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {
// Builds the resource URL of a widget's QML file, for example "AppBar" gives
// qrc:/qt/qml/Tolami/app/widgets/AppBar.qml.
QUrl widget(const QString &name) {
    return QUrl(u"qrc:/qt/qml/Tolami/app/widgets/"_s + name + u".qml"_s);
}

// Searches recursively by objectName. A null root yields null, so nested child(child(...)) lookups
// stay harmless when the outer item is missing. T defaults to QQuickItem, and a NetworkImage is
// fetched with child<NetworkImage>.
template <class T = QQuickItem> T *child(QObject *root, const QString &name) {
    return root ? root->findChild<T *>(name) : nullptr;
}

// Maps the item's centre into scene coordinates, which is what QTest::mouseClick on the window
// expects.
QPointF centreOf(QQuickItem *item) {
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
}
} // namespace

class WidgetsTest : public QObject {
    Q_OBJECT

private:
    // Holds the probe QML files for the whole test case; QTemporaryDir removes the directory when
    // the test object is destroyed.
    QTemporaryDir probes;
    // QTest replaces the message handler when the run starts: record warnings from inside it.
    std::unique_ptr<QmlWarningTrap> trap;

    // A small view written for one check, loaded in the themed frame.
    QUrl probe(const QString &name, const QString &body) {
        // Returns an empty QUrl if the file cannot be written.
        QFile f(probes.filePath(name + u".qml"_s));
        if (!f.open(QIODevice::WriteOnly)) return {};
        // Prepends the QtQuick and app module imports, so probe bodies can use the app's widgets
        // and singletons directly.
        f.write("import QtQuick\nimport Tolami\n" + body.toUtf8());
        return QUrl::fromLocalFile(f.fileName());
    }

    // Warnings are read and cleared before the assertion, so a failure here does not carry the
    // same warnings into the next check.
    void expectNoQmlWarning() {
        const QStringList w = QmlWarningTrap::warnings();
        QmlWarningTrap::clear();
        QVERIFY2(w.isEmpty(), qPrintable(w.join(u'\n')));
    }

private Q_SLOTS:
    void initTestCase() { trap = std::make_unique<QmlWarningTrap>(); }
    // A last check catches warnings raised after the final test function's own check, for example
    // during view teardown.
    void cleanupTestCase() {
        expectNoQmlWarning();
        trap.reset();
    }

    // Resets every shared singleton before each test. The theme goes back to System with its fade
    // finished, so colours are final at once. The session is cleared, so no token or API base
    // carries over. Decoded pictures are forgotten, so each test fetches afresh. Old warnings are
    // dropped.
    void init() {
        ThemeController::instance().apply(AppThemeId::System);
        AppTheme::instance().finishFade();
        Session::instance().clear();
        NetworkImages::instance().forgetDecoded();
        QmlWarningTrap::clear();
    }

    // initialOf takes the first user-perceived character and upper-cases it without Turkish rules.
    // So "ilker" gives "I", not the dotted capital, and an empty name gives "?". Multi-code-point
    // characters such as a combining accent, a joined family emoji, a flag pair or a skin-tone
    // modifier stay whole.
    void initial_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        QTest::newRow("empty name") << QString() << u"?"_s;
        QTest::newRow("dotted i gives plain I") << u"ilker"_s << u"I"_s;
        QTest::newRow("o umlaut") << u"öykü"_s << u"Ö"_s;
        QTest::newRow("s cedilla") << u"şule"_s << u"Ş"_s;
        QTest::newRow("dotless i stays I") << u"ırmak"_s << u"I"_s;
        QTest::newRow("capital dotted I kept") << u"İpek"_s << u"İ"_s;
        QTest::newRow("combining accent kept") << u"e\u0301lif"_s << u"E\u0301"_s;
        QTest::newRow("family emoji whole") << u"👨‍👩‍👧 Aile"_s << u"👨‍👩‍👧"_s;
        QTest::newRow("flag emoji whole") << u"🇹🇷 Ece"_s << u"🇹🇷"_s;
        QTest::newRow("skin tone kept") << u"👋🏽selam"_s << u"👋🏽"_s;
    }

    void initial() {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(widgets::initialOf(name), initial);
    }

    // upperCase uses the same non-Turkish casing: "il" becomes "IL", while letters with their own
    // capitals, such as ç, ğ and ş, still map to them.
    void upperCase_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("upper");
        QTest::newRow("label") << u"Mesafe"_s << u"MESAFE"_s;
        QTest::newRow("dotted i is not Turkish-cased") << u"Konum ve il"_s << u"KONUM VE IL"_s;
        QTest::newRow("Turkish letters") << u"çığır öğüş"_s << u"ÇIĞIR ÖĞÜŞ"_s;
    }

    void upperCase() {
        QFETCH(QString, text);
        QFETCH(QString, upper);
        QCOMPARE(widgets::upperCase(text), upper);
    }

    // Every entry of appIconNames needs both a bundled SVG and a yes from AppIcon::exists; an
    // unknown name must get a no.
    void everyIconIsBundled() {
        for (const auto name : appIconNames) {
            // fromUtf16 is given the explicit length, so the entries need no terminator.
            const QString n = QString::fromUtf16(name.data(), name.size());
            QVERIFY2(QFile::exists(u":/qt/qml/Tolami/app/theme/icons/"_s + n + u".svg"_s), qPrintable(n));
            QVERIFY(AppIcon::exists(n));
        }
        QVERIFY(!AppIcon::exists(u"no_such_icon"_s));
    }

    // Each row gives a widget's file name and the properties set on it; rows with an empty map
    // load the widget with its defaults.
    void widgetLoads_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariantMap>("properties");
        QTest::newRow("PrimaryButton") << u"PrimaryButton"_s << QVariantMap{{u"label"_s, u"Giriş yap"_s}};
        QTest::newRow("SecondaryButton")
            << u"SecondaryButton"_s
            << QVariantMap{{u"label"_s, u"Buz kırıcı önerileri"_s}, {u"icon"_s, u"waving_hand"_s}};
        QTest::newRow("AvatarCircle")
            << u"AvatarCircle"_s
            << QVariantMap{{u"displayName"_s, u"Ayşe"_s}, {u"size"_s, 76}, {u"online"_s, true}};
        QTest::newRow("EmptyState") << u"EmptyState"_s
                                    << QVariantMap{{u"icon"_s, u"favorite_outline"_s},
                                                   {u"title"_s, u"Henüz eşleşme yok"_s},
                                                   {u"message"_s, u"Keşfette beğen"_s}};
        QTest::newRow("SectionTitle")
            << u"SectionTitle"_s
            << QVariantMap{{u"title"_s, u"Sana özel topluluklar"_s}, {u"actionLabel"_s, u"Tümünü gör"_s}};
        QTest::newRow("NuvexLogo") << u"NuvexLogo"_s << QVariantMap{};
        QTest::newRow("TagPill") << u"TagPill"_s
                                 << QVariantMap{{u"icon"_s, u"verified_user"_s},
                                                {u"label"_s, u"Topluluk onaylı"_s},
                                                {u"highlighted"_s, true}};
        QTest::newRow("ScreenHeader")
            << u"ScreenHeader"_s
            << QVariantMap{{u"title"_s, u"Keşfet"_s}, {u"subtitle"_s, u"Bugün kiminle tanışacaksın?"_s}};
        QTest::newRow("SettingsTile") << u"SettingsTile"_s
                                      << QVariantMap{{u"icon"_s, u"shield"_s},
                                                     {u"title"_s, u"Güvenlik merkezi"_s},
                                                     {u"subtitle"_s, u"Engelleme, bildirim ve doğrulama"_s}};
        QTest::newRow("SectionLabel")
            << u"SectionLabel"_s << QVariantMap{{u"icon"_s, u"social_distance"_s}, {u"label"_s, u"Mesafe"_s}};
        QTest::newRow("AppTextField") << u"AppTextField"_s << QVariantMap{{u"label"_s, u"E-posta"_s}};
        QTest::newRow("AppSlider") << u"AppSlider"_s
                                   << QVariantMap{{u"from"_s, 1}, {u"to"_s, 100}, {u"value"_s, 25}};
        QTest::newRow("AppChip") << u"AppChip"_s
                                 << QVariantMap{{u"text"_s, u"Müzik"_s}, {u"selected"_s, true}};
        QTest::newRow("AppBar") << u"AppBar"_s
                                << QVariantMap{{u"title"_s, u"Ayarlar"_s}, {u"showBack"_s, true}};
        QTest::newRow("NavigationBar") << u"NavigationBar"_s << QVariantMap{};
        QTest::newRow("AppCard") << u"AppCard"_s << QVariantMap{};
    }

    void widgetLoads() {
        QFETCH(QString, name);
        QFETCH(QVariantMap, properties);
        // Each widget is loaded once per theme, with the view built after apply, so it starts in
        // that theme. A warning check ends each pass, tying any warning to the theme that caused
        // it.
        for (const AppThemeId id : {AppThemeId::System, AppThemeId::Gece}) {
            ThemeController::instance().apply(id);
            ViewHarness view(widget(name), properties, {480, 320});
            QVERIFY(view.ok());
            QVERIFY(view.item());
            QVERIFY(!view.grab(50).isNull());
            expectNoQmlWarning();
        }
    }

    void unknownIconIsReported() {
        // Fails unless the misspelt name is reported.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"no_such_icon"_s));
        ViewHarness view(probe(u"UnknownIcon"_s, u"AppIcon { name: \"no_such_icon\" }"_s), {}, {100, 100});
        QVERIFY(view.ok());
        // The trap also recorded the expected warning; clearing it stops cleanupTestCase from
        // failing on it.
        QmlWarningTrap::clear();
    }

    // The probe holds two buttons: one with no action, and one whose action counts presses in the
    // root's presses property.
    void primaryButtonWithoutActionIsDisabled() {
        ViewHarness view(probe(u"Buttons"_s, uR"(
Item {
    property int presses: 0
    Column {
        anchors.centerIn: parent
        width: 400
        spacing: 24
        PrimaryButton { objectName: "waiting"; width: parent.width; label: "Lütfen bekle…" }
        PrimaryButton { objectName: "ready"; width: parent.width; label: "Giriş yap"; action: () => presses++ }
    }
})"_s),
                         {}, {600, 300});
        QVERIFY(view.ok());
        auto *waiting = child(view.item(), u"waiting"_s);
        auto *ready = child(view.item(), u"ready"_s);
        QVERIFY(waiting && ready);
        // Confirms layout has run, so the pixel positions below fall on the buttons.
        QCOMPARE(waiting->width(), 400.0);
        const QImage shot = view.grab(100);
        // Scene coordinates are multiplied by the device pixel ratio to index the grabbed image,
        // which is in device pixels; each button is sampled 12 units in from its left edge at mid
        // height.
        const qreal dpr = view.window()->effectiveDevicePixelRatio();
        const auto pixel = [&](QQuickItem *item) {
            const QPointF p = item->mapToScene(QPointF(12, item->height() / 2)) * dpr;
            return shot.pixelColor(p.toPoint()).rgb();
        };
        // The button with no action is filled with the theme's divider ink, and the one with an
        // action with a fixed colour.
        QCOMPARE(pixel(waiting), AppInk::instance().divider().rgb());
        QCOMPARE(pixel(ready), QColor::fromRgba(0xFF7A1F3D).rgb());

        // A click on the button with no action must leave presses at 0, and a click on the other
        // must raise it to 1.
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centreOf(waiting).toPoint());
        QCOMPARE(view.item()->property("presses").toInt(), 0);
        QTest::mouseClick(view.window(), Qt::LeftButton, {}, centreOf(ready).toPoint());
        QCOMPARE(view.item()->property("presses").toInt(), 1);
        expectNoQmlWarning();
    }

    // Without actionLabel the inner actionButton exists but is hidden. With a label but no action
    // it shows yet stays disabled.
    void sectionTitleButtonOnlyWithALabel() {
        ViewHarness view(probe(u"Titles"_s, uR"(
Column {
    width: 400
    SectionTitle { objectName: "plain"; width: 400; title: "Profil görünürlüğü" }
    SectionTitle { objectName: "noAction"; width: 400; title: "Sana özel topluluklar"; actionLabel: "Tümünü gör" }
})"_s),
                         {}, {420, 200});
        QVERIFY(view.ok());
        auto *plain = child(child(view.item(), u"plain"_s), u"actionButton"_s);
        auto *noAction = child(child(view.item(), u"noAction"_s), u"actionButton"_s);
        QVERIFY(plain && noAction);
        QVERIFY(!plain->isVisible());
        QVERIFY(noAction->isVisible());
        QVERIFY(!noAction->isEnabled());
        expectNoQmlWarning();
    }

    // The avatar's inner "initial" text follows the same rule as initialOf; an empty avatarUrl
    // still shows the letter.
    void avatarInitial() {
        ViewHarness view(probe(u"Initials"_s, uR"(
Row {
    AvatarCircle { objectName: "empty"; displayName: "" }
    AvatarCircle { objectName: "ilker"; displayName: "ilker" }
    AvatarCircle { objectName: "pictureless"; displayName: "öykü"; avatarUrl: "" }
})"_s),
                         {}, {200, 60});
        QVERIFY(view.ok());
        QCOMPARE(child(child(view.item(), u"empty"_s), u"initial"_s)->property("text").toString(), u"?"_s);
        QCOMPARE(child(child(view.item(), u"ilker"_s), u"initial"_s)->property("text").toString(), u"I"_s);
        QCOMPARE(child(child(view.item(), u"pictureless"_s), u"initial"_s)->property("text").toString(),
                 u"Ö"_s);
        expectNoQmlWarning();
    }

    // Colours are compared right after apply, with no event loop run in between, so the bound ink
    // must update at once.
    void themeChangeRedrawsInk() {
        ViewHarness view(probe(u"Ink"_s, uR"(
Column {
    width: 400
    ScreenHeader { objectName: "header"; width: 400; title: "Mesajlar"; subtitle: "Sohbetlerin" }
    SettingsTile { objectName: "tile"; width: 400; icon: "lock"; title: "Gizlilik ayarları"; subtitle: "Verilerin ve görünürlük tercihlerin" }
})"_s),
                         {}, {420, 240});
        QVERIFY(view.ok());
        auto *tileSubtitle = child(child(view.item(), u"tile"_s), u"subtitle"_s);
        auto *headerTitle = child(child(view.item(), u"header"_s), u"title"_s);
        auto *headerSubtitle = child(child(view.item(), u"header"_s), u"subtitle"_s);
        QVERIFY(tileSubtitle && headerTitle && headerSubtitle);
        QCOMPARE(tileSubtitle->property("color").value<QColor>().rgba(), 0xFF5F555Au);
        QCOMPARE(headerTitle->property("color").value<QColor>().rgba(), 0xFF272329u);

        ThemeController::instance().apply(AppThemeId::Gece);
        QCOMPARE(tileSubtitle->property("color").value<QColor>().rgba(), 0xFFB9AEACu);
        QCOMPARE(headerSubtitle->property("color").value<QColor>().rgba(), 0xFFB9AEACu);
        QCOMPARE(headerTitle->property("color").value<QColor>().rgba(), 0xFFF0EAE6u);
        expectNoQmlWarning();
    }

    // Five pictures are served from one server. A relative avatar URL resolved against the API
    // base, and the one that misses, carry the session token. The same path on another origin, a
    // plain NetworkImage on the API origin, and a NetworkImage of kind Tile carry none. The Tile
    // request alone carries the configured user agent.
    void sessionHeadersOnlyToTheApiOrigin() {
        PictureServer server;
        server.serve(u"/media/a.png"_s, PictureServer::portraitPng(32));
        Session::instance().setApiBase(server.origin());
        Session::instance().setAccessToken(u"tok-123"_s);
        NetworkImages::instance().setTileUserAgent("TolamiTest/1.0");
        // Reaches the same server under the host name localhost, which the test expects to count
        // as a different origin from server.origin().
        const QString otherOrigin = u"http://localhost:%1"_s.arg(server.port());

        ViewHarness view(probe(u"Pictures"_s, uR"(
Row {
    property string foreign
    AvatarCircle { objectName: "relative"; displayName: "Ece"; avatarUrl: "/media/a.png" }
    AvatarCircle { objectName: "foreign"; displayName: "Can"; avatarUrl: foreign + "/media/a.png?foreign" }
    AvatarCircle { objectName: "missing"; displayName: "Deniz"; avatarUrl: "/media/none.png" }
    NetworkImage { objectName: "pin"; width: 20; height: 20; source: Session.apiBase + "/media/a.png?pin" }
    NetworkImage {
        objectName: "tile"; width: 20; height: 20
        source: Session.apiBase + "/media/a.png?tile"; headers: NetworkImage.Tile
    }
})"_s),
                         {{u"foreign"_s, otherOrigin}}, {300, 60});
        QVERIFY(view.ok());
        // Avatars wrap their picture in a NetworkImage named "picture", so status is read from it;
        // bare NetworkImage items report their own.
        const auto status = [&](const QString &avatar) {
            QObject *item = child(view.item(), avatar);
            QObject *picture = child<NetworkImage>(item, u"picture"_s);
            return (picture ? picture : item)->property("status").toInt();
        };
        // All five sources are requested, the missing one included, before any status is checked.
        QTRY_COMPARE(server.requests().size(), 5);
        QTRY_COMPARE(status(u"relative"_s), int(NetworkImage::Ready));
        QTRY_COMPARE(status(u"missing"_s), int(NetworkImage::Error));
        QTRY_COMPARE(status(u"tile"_s), int(NetworkImage::Ready));

        // The recorded path includes the query, so the four a.png variants stay distinct keys.
        QHash<QString, PictureServer::Request> byPath;
        for (const auto &r : server.requests())
            byPath.insert(r.path, r);
        QCOMPARE(byPath.value(u"/media/a.png"_s).headers.value("authorization"),
                 QByteArray("Bearer tok-123"));
        // A request answered with an error still carried the token.
        QCOMPARE(byPath.value(u"/media/none.png"_s).headers.value("authorization"),
                 QByteArray("Bearer tok-123"));
        QVERIFY(!byPath.value(u"/media/a.png?foreign"_s).headers.contains("authorization"));
        // This image shares the API origin yet sends no token, so the origin alone does not add
        // one; the avatar's request asks for it.
        QVERIFY(!byPath.value(u"/media/a.png?pin"_s).headers.contains("authorization"));
        QVERIFY(!byPath.value(u"/media/a.png?tile"_s).headers.contains("authorization"));
        QCOMPARE(byPath.value(u"/media/a.png?tile"_s).headers.value("user-agent"),
                 QByteArray("TolamiTest/1.0"));
        // A picture shown by URL hides the initial even when it fails: the plain circle remains.
        QVERIFY(!child(child(view.item(), u"missing"_s), u"initial"_s)->isVisible());
        expectNoQmlWarning();
    }

    // init cleared the session, so no access token exists and even the API origin gets no
    // authorization header.
    void noAuthorisationWhenSignedOut() {
        PictureServer server;
        server.serve(u"/media/b.png"_s, PictureServer::portraitPng(16));
        Session::instance().setApiBase(server.origin());
        ViewHarness view(widget(u"AvatarCircle"_s),
                         {{u"displayName"_s, u"Ece"_s}, {u"avatarUrl"_s, u"/media/b.png"_s}}, {60, 60});
        QVERIFY(view.ok());
        QTRY_COMPARE(server.requests().size(), 1);
        QVERIFY(!server.requests().constFirst().headers.contains("authorization"));
    }

    // Same origin means equal scheme, host (compared without case) and port, with https's default
    // 443 filled in. Sub-domains, look-alike suffixes and other ports or schemes differ. In the
    // last row the text before @ is user info, so the host is what follows it.
    void origins_data() {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("same");
        QTest::newRow("same") << u"https://api.example.test/v1/a.png"_s << true;
        QTest::newRow("default port spelt out") << u"https://api.example.test:443/a.png"_s << true;
        QTest::newRow("upper-case host") << u"https://API.example.test/a.png"_s << true;
        QTest::newRow("other port") << u"https://api.example.test:8443/a.png"_s << false;
        QTest::newRow("plain http") << u"http://api.example.test/a.png"_s << false;
        QTest::newRow("sub-domain") << u"https://cdn.api.example.test/a.png"_s << false;
        QTest::newRow("look-alike suffix") << u"https://api.example.test.evil.test/a.png"_s << false;
        QTest::newRow("user info trick") << u"https://api.example.test@evil.test/a.png"_s << false;
    }

    void origins() {
        QFETCH(QString, url);
        QFETCH(bool, same);
        Session::instance().setApiBase(u"https://api.example.test"_s);
        Session::instance().setAccessToken(u"tok"_s);
        // A WithSession request carries the authorization header exactly when sameOrigin holds, so
        // both checks must agree on every row.
        QCOMPARE(NetworkImages::sameOrigin(QUrl(url), QUrl(u"https://api.example.test"_s)), same);
        const QNetworkRequest r =
            NetworkImages::instance().request(QUrl(url), NetworkImages::Kind::WithSession);
        QCOMPARE(r.hasRawHeader("authorization"), same);
    }
};

TOLAMI_TEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
