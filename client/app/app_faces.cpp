#include "app.h"

// The screen object of each face; a face without a screen shows its name.
QObject *AppEntry::createFaceScreen(Face face)
{
    switch (face) {
    case Face::Loading:
    case Face::Onboarding:
    case Face::Verification:
    case Face::Login:
    case Face::MainShell:
        break;
    }
    return nullptr;
}
