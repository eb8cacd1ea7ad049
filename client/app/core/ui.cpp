/*
 * Each push, dialog or sheet gets a Request under a fresh id, emits a signal for the host view and
 * returns a task that suspends on that request until resolve() or the destructor sets its result
 * and resumes it. Pushed screens also go on a stack of ids, whose size is the depth, and pop
 * resolves the top one. Screens and sheets become children of the Ui and are deleted after the
 * host's item for them is destroyed, or at once when none was attached. Notices are a separate
 * text and progress pair that a single-shot timer clears.
 */
#include "core/ui.h"

#include <QDirIterator>
#include <QFileInfo>

#include <coroutine>
#include <utility>

// One request a screen awaits; resolved once by the host (or by the Ui's end).
struct Ui::Request {
    QPointer<QObject> owned;
    QPointer<QObject> view; // the host's item showing `owned`
    QVariant result;
    bool done = false;
    std::coroutine_handle<> waiter;

    void finish()
    {
        // done is set before resuming so that a later co_await takes the ready path, and the
        // exchange empties the waiter so a second finish resumes nothing.
        done = true;
        if (auto h = std::exchange(waiter, {})) h.resume();
    }
};

namespace {
struct RequestAwaiter {
    std::shared_ptr<Ui::Request> request;
    // A request resolved before it is awaited returns its result without suspending.
    bool await_ready() const noexcept { return request->done; }
    void await_suspend(std::coroutine_handle<> h) noexcept { request->waiter = h; }
    QVariant await_resume() const { return request->result; }
};
} // namespace

Ui::Ui(QObject *parent)
    : QObject(parent)
{
    // Single-shot, and notice() restarts it, so the text clears four seconds after the latest
    // notice.
    m_noticeTimer.setSingleShot(true);
    m_noticeTimer.setInterval(noticeMs);
    connect(&m_noticeTimer, &QTimer::timeout, this, &Ui::clearNotice);
}

Ui::~Ui()
{
    // Waiting screens resume with an empty result; each checks whether it still exists.
    const auto pending = m_requests;
    // The map is emptied first so that resolve calls made by resumed screens find nothing and
    // return early.
    m_requests.clear();
    for (const auto &r : pending) {
        // owned is null when the object is already gone, and deleting null does nothing.
        delete r->owned;
        r->finish();
    }
}

std::shared_ptr<Ui::Request> Ui::newRequest(int *id)
{
    *id = m_nextId++;
    auto r = std::make_shared<Request>();
    m_requests.insert(*id, r);
    return r;
}

QCoro::Task<QVariant> Ui::wait(std::shared_ptr<Request> r)
{
    // A named awaiter: g++ 12 destroys temporaries inside co_await expressions twice.
    RequestAwaiter awaiter{std::move(r)};
    co_return co_await awaiter;
}

QCoro::Task<QVariant> Ui::push(QObject *screen)
{
    int id = 0;
    auto r = newRequest(&id);
    screen->setParent(this);
    r->owned = screen;
    // The id is on the stack before the host hears of it, so a resolve from the host removes it
    // and updates depth.
    m_stack.append(id);
    Q_EMIT depthChanged();
    Q_EMIT pushRequested(id, screen, viewFor(screen));
    // The task holds its own reference to the Request, so it outlives its removal from the map in
    // resolve.
    return wait(r);
}

void Ui::pop(const QVariant &result)
{
    if (m_stack.isEmpty()) return;
    const int id = m_stack.last();
    // The host starts removing the view first; resolve then defers deleting the screen until that
    // view is destroyed.
    Q_EMIT popRequested();
    resolve(id, result);
}

QCoro::Task<QString> Ui::ask(DialogSpec dialog)
{
    int id = 0;
    auto r = newRequest(&id);
    Q_EMIT dialogRequested(id, dialog);
    const QVariant answer = co_await wait(r);
    // An empty result, from the destructor or a dismissal, becomes an empty string.
    co_return answer.toString();
}

QCoro::Task<QVariant> Ui::sheet(QObject *sheet)
{
    int id = 0;
    auto r = newRequest(&id);
    sheet->setParent(this);
    r->owned = sheet;
    // Sheets never go on the stack, so depth stays unchanged.
    Q_EMIT sheetRequested(id, sheet, viewFor(sheet));
    return wait(r);
}

// Only emits; the request ends when the host calls resolve with the sheet's id.
void Ui::closeSheet(const QVariant &result) { Q_EMIT closeSheetRequested(result); }

void Ui::resolve(int requestId, const QVariant &result)
{
    const auto r = m_requests.take(requestId);
    // take removes the entry, so a second resolve for the same id stops here.
    if (!r) return;
    // Only pushed screens are on the stack, so only they change the depth.
    if (m_stack.removeOne(requestId)) Q_EMIT depthChanged();
    r->result = result;
    // A view may still be animating out and reading its screen: the screen goes with the view.
    if (r->owned) {
        // A view that is already destroyed leaves this pointer null, and the screen is deleted at
        // the next event loop pass.
        if (r->view)
            connect(r->view, &QObject::destroyed, r->owned, &QObject::deleteLater);
        else
            r->owned->deleteLater();
    }
    r->finish();
}

void Ui::attachView(int requestId, QObject *view)
{
    // Unknown or already resolved ids are ignored.
    if (const auto r = m_requests.value(requestId)) r->view = view;
}

void Ui::notice(const QString &text)
{
    m_notice = text;
    // -1 marks a plain notice with no progress bar.
    m_noticeProgress = -1;
    m_noticeTimer.start();
    Q_EMIT noticeChanged();
}

void Ui::progressNotice(const QString &text, double progress)
{
    // Stopping the timer keeps the progress notice on screen until it is replaced or cleared.
    m_noticeTimer.stop();
    m_notice = text;
    m_noticeProgress = progress;
    Q_EMIT noticeChanged();
}

void Ui::clearNotice()
{
    m_noticeTimer.stop();
    // Nothing to clear, so no signal.
    if (m_notice.isEmpty()) return;
    m_notice.clear();
    m_noticeProgress = -1;
    Q_EMIT noticeChanged();
}

QUrl Ui::viewNamed(const QString &name)
{
    // Views live in the module's resources; the table is built once on first use.
    static const QHash<QString, QUrl> views = [] {
        QHash<QString, QUrl> out;
        QDirIterator it(QStringLiteral(":/qt/qml/Tolami"), {QStringLiteral("*View.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Keyed by file base name: ":/qt/qml/Tolami/x/SettingsView.qml" becomes "SettingsView"
            // → "qrc:/qt/qml/Tolami/x/SettingsView.qml"; a later file with the same base name
            // replaces an earlier one.
            out.insert(QFileInfo(path).completeBaseName(), QUrl(QStringLiteral("qrc") + path));
        }
        return out;
    }();
    return views.value(name);
}

QUrl Ui::viewFor(QObject *screen)
{
    if (!screen) return {};
    // A SettingsScreen object looks up "SettingsScreenView"; the name is the full meta-object
    // class name.
    return viewNamed(QString::fromLatin1(screen->metaObject()->className()) + QStringLiteral("View"));
}

