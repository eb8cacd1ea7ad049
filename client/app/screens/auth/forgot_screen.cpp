/*
 * Drives a two-step password reset for a QML view. In the first step the address is validated and
 * posted to the forgot-password endpoint; in the second, the code and new password are posted to
 * reset-password. m_codeSent picks the step: it switches the heading and button label, decides
 * which fields validate() checks and freezes setEmail. Both requests run as coroutines guarded by
 * m_busy. Each one re-checks a QPointer to the screen after waiting, because the screen can be
 * destroyed in the meantime. A successful reset closes the screen through Ui::pop.
 */
#include "screens/auth/forgot_screen.h"

#include "core/errors.h"
#include "core/ui.h"
#include "screens/auth/auth_common.h"
#include "services/api_client.h"

#include <QJsonObject>
#include <QPointer>

using namespace Qt::StringLiterals;

ForgotScreen::ForgotScreen(ApiClient &api, Ui &ui, QObject *parent)
    : QObject(parent)
    , m_api(api)
    , m_ui(ui)
{
}

ForgotScreen::~ForgotScreen() = default;

// Each setter emits only on a real change, so a view that binds both ways does not loop.
void ForgotScreen::setObscure(bool v)
{
    if (m_obscure == v) return;
    m_obscure = v;
    Q_EMIT changed();
}

void ForgotScreen::setBusy(bool v)
{
    if (m_busy == v) return;
    m_busy = v;
    Q_EMIT changed();
}

void ForgotScreen::setEmail(const QString &v)
{
    // Read-only once the code went out.
    if (m_codeSent || m_email == v) return;
    m_email = v;
    Q_EMIT emailChanged();
}

void ForgotScreen::setCode(const QString &v)
{
    // auth::takeCode decides what is kept and reports whether m_code changed; the signal depends
    // only on that result.
    if (auth::takeCode(m_code, v)) Q_EMIT codeChanged();
}

void ForgotScreen::setNewPassword(const QString &v)
{
    if (m_newPassword == v) return;
    m_newPassword = v;
    Q_EMIT newPasswordChanged();
}

QString ForgotScreen::heading() const
{
    return m_codeSent ? u"Yeni şifreni belirle"_s : u"E-postana kod gönderelim"_s;
}

QString ForgotScreen::primaryLabel() const
{
    if (m_busy) return u"Lütfen bekle…"_s;
    return m_codeSent ? u"Şifreyi yenile"_s : u"Kod gönder"_s;
}

QString ForgotScreen::obscureTooltip() const { return m_obscure ? u"Şifreyi göster"_s : u"Şifreyi gizle"_s; }

void ForgotScreen::submit()
{
    // The started task is not kept, so submit returns while the request is still waiting.
    if (m_codeSent)
        reset();
    else
        sendCode();
}

void ForgotScreen::useDifferentEmail()
{
    // In the first step there is nothing to undo, so no signal goes out. The code and new password
    // are left as typed for a return to step two.
    if (!m_codeSent) return;
    m_codeSent = false;
    m_codeError.clear();
    m_newPasswordError.clear();
    Q_EMIT changed();
}

void ForgotScreen::close()
{
    // m_closed makes the pop happen once, whether close comes from the view or from a finished
    // reset.
    if (m_closed) return;
    m_closed = true;
    m_ui.pop();
}

bool ForgotScreen::validate()
{
    // Only the fields shown are checked.
    m_emailError = auth::looksLikeEmail(m_email) ? QString() : u"Geçerli bir e-posta yaz."_s;
    // While m_codeSent is false, the code and password errors are always cleared, even if those
    // fields still hold text from an earlier second step.
    m_codeError = !m_codeSent || m_code.trimmed().size() == auth::codeLength ? QString() : u"6 haneli kodu gir."_s;
    m_newPasswordError = !m_codeSent || m_newPassword.size() >= auth::minPasswordLength
                             ? QString()
                             : u"Şifre en az 12 karakter olmalı."_s;
    Q_EMIT changed();
    return m_emailError.isEmpty() && m_codeError.isEmpty() && m_newPasswordError.isEmpty();
}

QCoro::Task<> ForgotScreen::sendCode()
{
    // validate runs before the busy check, so a second press while waiting still refreshes the
    // field errors.
    if (!validate() || m_busy) co_return;
    setBusy(true);
    const QPointer self{this};
    Ui &ui = m_ui;
    QString failure;
    try {
        QJsonObject body;
        body.insert(u"email"_s, m_email.trimmed());
        co_await m_api.post(u"/v1/auth/forgot-password"_s, body);
        // If the screen was destroyed during the post, nothing of it may be touched, so the step
        // switch and its notice are skipped.
        if (!self) co_return;
        m_codeSent = true;
        Q_EMIT changed();
        ui.notice(u"Kod gönderildi. E-postanı kontrol et."_s);
    } catch (const ApiException &e) {
        failure = e.messageOr(u"Gönderilemedi"_s);
    } catch (...) {
        failure = u"Gönderilemedi"_s;
    }
    if (!self) co_return;
    if (!failure.isEmpty()) ui.notice(failure);
    setBusy(false);
}

QCoro::Task<> ForgotScreen::reset()
{
    if (!validate() || m_busy) co_return;
    const QString code = m_code.trimmed();
    if (code.size() != auth::codeLength) {
        m_ui.notice(u"6 haneli kodu gir."_s);
        co_return;
    }
    setBusy(true);
    const QPointer self{this};
    Ui &ui = m_ui;
    QString failure;
    try {
        QJsonObject body;
        body.insert(u"email"_s, m_email.trimmed());
        body.insert(u"code"_s, code);
        body.insert(u"newPassword"_s, m_newPassword);
        co_await m_api.post(u"/v1/auth/reset-password"_s, body);
        // m_closed covers the case where the view already closed the screen while the request ran.
        if (!self || m_closed) co_return;
        close();
        // The notice goes through the local reference because close may already have removed the
        // screen.
        ui.notice(u"Şifren yenilendi. Giriş yapabilirsin."_s);
        co_return;
    } catch (const ApiException &e) {
        failure = e.messageOr(u"Sıfırlanamadı"_s);
    } catch (...) {
        failure = u"Sıfırlanamadı"_s;
    }
    if (!self) co_return;
    ui.notice(failure);
    setBusy(false);
}
