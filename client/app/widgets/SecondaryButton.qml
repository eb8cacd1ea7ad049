import QtQuick
import QtQuick.Layouts
import Tolami

// A secondary action: an outlined button aligned to the start of its row.
Item {
    id: root

    property string label: ""
    // The function run when pressed; null or undefined leaves the button disabled.
    property var action: null
    property string icon: ""
    property bool fullWidth: false
    readonly property bool pressable: typeof action === "function"

    implicitWidth: fullWidth ? button.look.maxWidth : button.implicitWidth
    implicitHeight: button.implicitHeight
    Layout.fillWidth: fullWidth

    OutlinedButton {
        id: button
        objectName: "button"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: root.fullWidth ? Math.max(look.minWidth, Math.min(root.width, look.maxWidth))
                              : Math.min(implicitWidth, Math.max(look.minWidth, root.width))
        text: root.label
        iconName: root.icon
        iconSize: 18
        enabled: root.pressable && root.enabled
        onClicked: root.action()
    }
}
