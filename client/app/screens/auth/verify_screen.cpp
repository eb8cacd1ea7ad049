/*
 * Backs the e-mail code screen shown after registration or an unverified sign-in. verifyTask posts
 * the address and code, stores the returned session and calls completeLogin. resendTask asks for a
 * new code and starts a countdown that tick() lowers on each timer shot; the countdown blocks
 * further resends until it reaches zero. Both tasks guard against overlap with their own flags and
 * re-check a QPointer after waiting.
 */
#include "screens/auth/verify_screen.h"

#include "core/errors.h"
#include "core/ui.h"
#include "screens/auth/auth_common.h"
#include "services/api_client.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

VerifyScreen::VerifyScreen(QString email, ApiClient &api, SecureStorage &storage, Ui &ui, Action completeLogin,
                           Action back, QObject *parent)
    : QObject(parent)
    , m_email(std::move(email))
    , m_api(api)
    , m_storage(storage)
    , m_ui(ui)
    , m_completeLogin(std::move(completeLogin))
    , m_back(std::move(back))
{
    // The timer repeats so that one start drives the whole countdown; tick stops it at zero.
    m_timer.setInterval(tickInterval);
    m_timer.setSingleShot(false);
    connect(&m_timer, &QTimer::timeout, this, &VerifyScreen::tick);
}

VerifyScreen::~VerifyScreen() = default;

void VerifyScreen::setCode(const QString &v)
{
    if (auth::takeCode(m_code, v)) Q_EMIT codeChanged();
}

void VerifyScreen::setBusy(bool v)
{
    if (m_busy == v) return;
    m_busy = v;
    Q_EMIT busyChanged();
}

void VerifyScreen::setResending(bool v)
{
    if (m_resending == v) return;
    m_resending = v;
    Q_EMIT resendChanged();
}

// The address is shown as given to the constructor; it is not trimmed here.
QString VerifyScreen::sentLine() const { return m_email + u" adresine 6 haneli kod gönderdik. 10 dakika geçerli."_s; }

QString VerifyScreen::verifyLabel() const { return m_busy ? u"Doğrulanıyor…"_s : u"Doğrula ve giriş yap"_s; }

QString VerifyScreen::resendLabel() const
{
    // A countdown of 0 or below shows the plain label, for example 5 gives "Tekrar gönder (5 sn)".
    return m_countdown >= 1 ? u"Tekrar gönder (%1 sn)"_s.arg(m_countdown) : u"Kodu tekrar gönder"_s;
}

void VerifyScreen::back()
{
    // The timer is stopped before the callback, which may destroy this screen.
    m_timer.stop();
    const Action back = m_back; // the entry flow discards this screen while it runs
    if (back) back();
}

QCoro::Task<> VerifyScreen::verifyTask()
{
    // Enter in the code field reaches here too: one verification at a time.
    if (m_busy) co_return;
    // The trimmed code is sent, so stray spaces around six digits still pass the length check.
    const QString code = m_code.trimmed();
    if (code.size() != auth::codeLength) {
        m_ui.notice(u"6 haneli kodu gir."_s);
        co_return;
    }
    setBusy(true);
    const QPointer self{this};
    ApiClient &api = m_api;
    SecureStorage &storage = m_storage;
    Ui &ui = m_ui;
    QString failure;
    try {
        QJsonObject body;
        body.insert(u"email"_s, m_email);
        body.insert(u"code"_s, code);
        const QJsonObject answer = co_await api.post(u"/v1/auth/verify-email"_s, body);
        co_await auth::saveSession(api, storage, answer);
        if (self) {
            // Stopping the timer before completeLogin avoids a tick reaching a screen the flow is
            // about to replace.
            m_timer.stop();
            const Action done = m_completeLogin;
            done();
        }
    } catch (const ApiException &e) {
        failure = e.messageOr(u"Kod doğrulanamadı."_s);
    } catch (...) {
        // Every non-API failure, including a failed session save, gets the same reachability
        // message.
        failure = u"Sunucuya ulaşılamadı. İnterneti kontrol et."_s;
    }
    if (!self) co_return;
    if (!failure.isEmpty()) ui.notice(failure);
    setBusy(false);
}

QCoro::Task<> VerifyScreen::resendTask()
{
    // A running countdown or request blocks a new resend; the view can call this regardless of the
    // label.
    if (m_countdown >= 1 || m_resending) co_return;
    setResending(true);
    const QPointer self{this};
    Ui &ui = m_ui;
    bool sent = false;
    try {
        QJsonObject body;
        body.insert(u"email"_s, m_email);
        co_await m_api.post(u"/v1/auth/resend-code"_s, body);
        sent = true;
    } catch (...) {
    }
    if (!self) co_return;
    if (sent) {
        ui.notice(u"Yeni kod gönderildi. E-postanı kontrol et."_s);
        // The countdown starts only after a successful send, so a failed resend can be retried at
        // once.
        m_countdown = resendWaitSeconds;
        m_timer.start();
    } else {
        ui.notice(u"Kod gönderilemedi, tekrar dene."_s);
    }
    // resendChanged is emitted unconditionally here, which also refreshes the label for the new
    // countdown.
    m_resending = false;
    Q_EMIT resendChanged();
}

void VerifyScreen::tick()
{
    // A shot that arrives with nothing left to count just stops the timer.
    if (m_countdown <= 0) {
        m_timer.stop();
        return;
    }
    --m_countdown;
    // From 1 the count drops to 0, the timer stops and the label switches back to the plain resend
    // text.
    if (m_countdown == 0) m_timer.stop();
    Q_EMIT resendChanged();
}
