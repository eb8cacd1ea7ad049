#include "screens/main_shell.h"

#include "screens/tab_placeholder.h"

// The screen of each tab, in tab order. Each area replaces its case with its own screen
// (created here with what the tab's screen is given); its view "<ClassName>View.qml" is then
// loaded into the tab by class name. A tab without its screen yet shows its label.
QObject *MainShell::createTabScreen(int index)
{
    switch (index) {
    case 0: // CommunityScreen (the ApiClient)
    case 1: // DiscoverScreen (the ApiClient, the SecureStorage handle)
    case 2: // MapScreen (the ApiClient)
    case 3: // MatchesScreen (the ApiClient)
    case 4: // MessagesScreen (the ApiClient)
    case 5: // ProfileScreen (the SecureStorage handle, the ApiClient, the logout action)
    default:
        break;
    }
    return new TabPlaceholder(tabTable()[std::size_t(index)].label);
}
