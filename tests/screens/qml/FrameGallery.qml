import QtQuick
import Tolami

// The hosts of the frame: a dialog over a screen and a notice at the bottom.
Item {
    id: root

    required property Ui ui

    UiHost {
        anchors.fill: parent
        ui: root.ui
        initialItem: Item {
            ScreenHeader {
                x: 24
                y: 24
                width: parent.width - 48
                title: "Profilim"
                subtitle: "Tolami üyesi"
            }
        }
    }
}
