/*
 * Builds the screen object for each face and wires that screen's completion and back actions to
 * AppEntry's callbacks. Returned objects have no parent; AppEntry holds the current one and
 * disposes of it when the face changes or AppEntry is destroyed.
 */
#include "app.h"

#include "screens/auth/login_screen.h"
#include "screens/auth/onboarding_screen.h"
#include "screens/auth/verify_screen.h"
#include "screens/main_shell.h"

// The screen object of each face; the loading face has none.
QObject *AppEntry::createFaceScreen(Face face)
{
    switch (face) {
    case Face::Onboarding:
        return new OnboardingScreen([this] { completeOnboarding(); });
    case Face::Verification:
        return new VerifyScreen(
            m_verifyEmail.value_or(QString()), m_api, m_storage, m_ui, [this] { completeLogin(); },
            [this] { backFromVerification(); });
    case Face::Login:
        return new LoginScreen([this] { completeLogin(); }, [this](const QString &email) { startVerify(email); },
                               [this] { backFromLogin(); }, m_config, m_api, m_storage, m_ui);
    case Face::MainShell:
        return new MainShell(
            m_api, m_storage, [this] { logout(); }, m_config, m_ui);
    // Loading gets no screen, so faceScreen is null on that face.
    case Face::Loading:
        break;
    }
    return nullptr;
}
