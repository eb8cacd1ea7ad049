import QtQuick
import Tolami

// The signed-in window as the program shows it: the shell under the hosts of dialogs and notices.
Item {
    id: root

    required property Ui ui
    required property MainShell shell

    UiHost {
        anchors.fill: parent
        ui: root.ui
        initialItem: MainShellView {
            screen: root.shell
        }
    }
}
