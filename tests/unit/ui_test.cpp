/*
 * Tests the Ui object and the QML host that displays it. Screens pushed onto Ui resolve with the
 * value passed to pop, and destroying Ui ends any push or ask still waiting with an empty result.
 * Notices are checked for their timer, and dialogs and notices are checked in a rendered UiHost.
 * The helpers start a question without awaiting it and search the QML tree for the open dialog or
 * an item by its text.
 */
#include "await.h"
#include "core/ui.h"
#include "screenshot.h"
#include "test_main.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

namespace {
// Lets a test start a question without awaiting it and then poll done. The pointed-to variables
// must outlive the dialog.
QCoro::Task<> askInto(Ui *ui, DialogSpec spec, QString *answer, bool *done)
{
    *answer = co_await ui->ask(std::move(spec));
    *done = true;
}

// Keys pair with labels by position: clicking "İzin ver" answers "yes", as the host test checks.
DialogSpec question()
{
    DialogSpec d;
    d.title = QStringLiteral("Bildirimler");
    d.text = QStringLiteral("Yeni eşleşme ve mesajlardan haberdar olmak ister misin?");
    d.keys = {QStringLiteral("no"), QStringLiteral("yes")};
    d.labels = {QStringLiteral("Şimdi değil"), QStringLiteral("İzin ver")};
    return d;
}

// The dialog the host opened, once its opening transition has ended.
QObject *openDialog(QObject *host)
{
    for (QObject *o : host->findChildren<QObject *>()) {
        // Matched by class name; "opened" becomes true only once the opening transition has
        // finished.
        if (o->inherits("QQuickDialog") && o->property("opened").toBool()) return o;
    }
    return nullptr;
}

QQuickItem *findByText(QQuickItem *root, const QString &text)
{
    if (!root) return nullptr;
    // Depth first, returning the first visible item whose text matches; the children of an
    // invisible item are still searched.
    if (root->property("text").toString() == text && root->isVisible()) return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *hit = findByText(child, text)) return hit;
    return nullptr;
}
} // namespace

class UiTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pushResolvesWithThePoppedResult()
    {
        Ui ui;
        QSignalSpy pushes(&ui, &Ui::pushRequested);
        // A QPointer turns null when the screen is deleted. QTRY is used because the deletion may
        // happen later, from the event loop.
        QPointer<QObject> screen = new QObject;
        auto task = ui.push(screen);
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(ui.depth(), 1);
        ui.pop(QStringLiteral("saved"));
        QCOMPARE(test::await(std::move(task)).toString(), QStringLiteral("saved"));
        QCOMPARE(ui.depth(), 0);
        QTRY_VERIFY(!screen); // the closed screen is released
    }

    void pendingRequestsEndWithTheUi()
    {
        // Destroying the Ui while a push and an ask are pending resolves both: the push with an
        // invalid variant and the ask with an empty string.
        auto ui = std::make_unique<Ui>();
        auto pushed = ui->push(new QObject);
        auto asked = ui->ask(question());
        ui.reset();
        QVERIFY(!test::await(std::move(pushed)).isValid());
        QCOMPARE(test::await(std::move(asked)), QString());
    }

    void noticeLastsFourSeconds()
    {
        Ui ui;
        ui.notice(QStringLiteral("Kaydedildi"));
        QCOMPARE(ui.currentNotice(), QStringLiteral("Kaydedildi"));
        QVERIFY(ui.noticeTimer().isActive());
        QVERIFY(ui.noticeTimer().isSingleShot());
        QCOMPARE(ui.noticeTimer().interval(), 4000);
        // A notice of a long task stays until it is cleared.
        ui.progressNotice(QStringLiteral("İndiriliyor… %50"), 0.5);
        QVERIFY(!ui.noticeTimer().isActive());
        QCOMPARE(ui.noticeProgress(), 0.5);
        ui.clearNotice();
        QCOMPARE(ui.currentNotice(), QString());
    }

    void hostShowsDialogAndReturnsTheAnswer()
    {
        Ui ui;
        ViewHarness view(QUrl(QStringLiteral("qrc:/qt/qml/Tolami/app/core/UiHost.qml")),
                         {{QStringLiteral("ui"), QVariant::fromValue(&ui)}}, {600, 500});
        QVERIFY(view.ok());
        QString answer;
        bool done = false;
        askInto(&ui, question(), &answer, &done);
        QQuickItem *button = nullptr;
        QTRY_VERIFY((button = findByText(view.window()->contentItem(), QStringLiteral("İzin ver"))));
        // Labels are shown as written, never upper-cased.
        QCOMPARE(button->property("font").value<QFont>().capitalization(), QFont::MixedCase);
        // Emits the button's clicked signal directly instead of simulating a mouse press.
        QMetaObject::invokeMethod(button, "clicked");
        QTRY_VERIFY(done);
        QCOMPARE(answer, QStringLiteral("yes"));

        done = false;
        askInto(&ui, question(), &answer, &done);
        QTRY_VERIFY(openDialog(view.item()));
        // The window must be active for the key event to reach the dialog; Escape dismisses it
        // with an empty answer.
        QVERIFY(activateWindow(view.window()));
        QTest::keyClick(view.window(), Qt::Key_Escape);
        QTRY_VERIFY(done);
        QCOMPARE(answer, QString());
    }

    void hostShowsTheNotice()
    {
        Ui ui;
        ViewHarness view(QUrl(QStringLiteral("qrc:/qt/qml/Tolami/app/core/UiHost.qml")),
                         {{QStringLiteral("ui"), QVariant::fromValue(&ui)}}, {600, 500});
        ui.notice(QStringLiteral("Profil güncellendi"));
        QTRY_VERIFY(findByText(view.window()->contentItem(), QStringLiteral("Profil güncellendi")));
    }
};

TOLAMI_TEST_MAIN(UiTest)
#include "ui_test.moc"
