#include "windows_notifications.h"

#ifdef Q_OS_WIN

#include "desktop_notifications.h"
#include "services/tray_service.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QSystemTrayIcon>

#include <shobjidl.h>
#include <windows.h>

#include <winrt/Windows.Data.Xml.Dom.h>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.UI.Notifications.h>

using namespace Qt::StringLiterals;
namespace wn = winrt::Windows::UI::Notifications;
namespace xml = winrt::Windows::Data::Xml::Dom;

namespace {

winrt::hstring toHString(const QString &text)
{
    return winrt::hstring(reinterpret_cast<const wchar_t *>(text.utf16()), uint32_t(text.size()));
}

// The toast's XML; every text is escaped, the payload travels as its launch argument.
QString toastXml(const QString &title, const QString &body, const QString &payload)
{
    return u"<toast launch=\"%1\"><visual><binding template=\"ToastGeneric\"><text>%2</text><text>%3</text>"
           u"</binding></visual></toast>"_s.arg(payload.toHtmlEscaped(), title.toHtmlEscaped(),
                                                body.toHtmlEscaped());
}

class WindowsNotifications final : public DesktopNotifications {
public:
    using DesktopNotifications::DesktopNotifications;

    QCoro::Task<> initialize(Identity identity) override
    {
        if (m_initialized) co_return;
        // The id must be set before the first toast so that Windows files them under the
        // installed shortcut, which also carries the activator GUID for clicks after exit.
        SetCurrentProcessExplicitAppUserModelID(reinterpret_cast<PCWSTR>(identity.appUserModelId.utf16()));
        try {
            m_notifier =
                wn::ToastNotificationManager::CreateToastNotifier(toHString(identity.appUserModelId));
        } catch (const winrt::hresult_error &) {
            m_notifier = nullptr; // no toasts here: the tray balloon is used
        }
        m_initialized = true;
    }

    QCoro::Task<> show(qint64 id, QString title, QString body, std::optional<QString> payload) override
    {
        Q_UNUSED(id); // a tag would make a later toast of the same second replace this one
        const QString launch = payload.value_or(QString());
        if (m_notifier) {
            try {
                xml::XmlDocument doc;
                doc.LoadXml(toHString(toastXml(title, body, launch)));
                wn::ToastNotification toast(doc);
                // Activation arrives on a thread of the system; the click is handled on the UI thread.
                const QPointer<DesktopNotifications> self(this);
                toast.Activated([self, launch](const wn::ToastNotification &,
                                               const winrt::Windows::Foundation::IInspectable &) {
                    QMetaObject::invokeMethod(
                        QCoreApplication::instance(),
                        [self, launch] {
                            if (self) Q_EMIT self->clicked(launch);
                        },
                        Qt::QueuedConnection);
                });
                m_notifier.Show(toast);
                co_return;
            } catch (const winrt::hresult_error &) {
                // fall through to the balloon
            }
        }
        showBalloon(title, body, launch);
        co_return;
    }

private:
    void showBalloon(const QString &title, const QString &body, const QString &payload)
    {
        TrayHost *host = TrayHost::instance();
        QSystemTrayIcon *icon = host ? host->trayIcon() : nullptr;
        if (!icon) return;
        // A balloon click does not say which balloon: the last one shown is the one on screen.
        m_balloonPayload = payload;
        if (!m_balloonConnected) {
            connect(icon, &QSystemTrayIcon::messageClicked, this,
                    [this] { Q_EMIT clicked(m_balloonPayload); });
            m_balloonConnected = true;
        }
        icon->showMessage(title, body, QSystemTrayIcon::NoIcon);
    }

    bool m_initialized = false;
    wn::ToastNotifier m_notifier{nullptr};
    QString m_balloonPayload;
    bool m_balloonConnected = false;
};

} // namespace

DesktopNotifications *createWindowsNotifications(QObject *parent) { return new WindowsNotifications(parent); }

#endif
