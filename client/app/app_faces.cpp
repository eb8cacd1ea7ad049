#include "app.h"

#include "screens/main_shell.h"

// The screen object of each face; a face without a screen shows its name.
QObject *AppEntry::createFaceScreen(Face face)
{
    switch (face) {
    case Face::MainShell:
        return new MainShell(
            m_api, m_storage, [this] { logout(); }, m_config, m_ui);
    case Face::Loading:
    case Face::Onboarding:
    case Face::Verification:
    case Face::Login:
        break;
    }
    return nullptr;
}
