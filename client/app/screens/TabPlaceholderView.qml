import QtQuick
import QtQuick.Controls
import Tolami

// A tab whose screen does not exist yet: its label, centred.
Item {
    id: root

    required property TabPlaceholder screen

    Label {
        anchors.centerIn: parent
        text: root.screen ? root.screen.label : ""
        font.pixelSize: 22
    }
}
