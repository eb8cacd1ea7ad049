import QtQuick
import QtQuick.Layouts
import Tolami

// The main action of a screen: a filled button spanning the available width up to 480, centred.
// Without an action it is drawn in the divider colour and cannot be pressed; a busy screen passes
// a waiting label and no action.
Item {
    id: root

    property string label: ""
    // The function run when pressed; null or undefined leaves the button disabled.
    property var action: null
    property string icon: ""
    property bool fullWidth: true
    readonly property bool pressable: typeof action === "function"

    implicitWidth: fullWidth ? button.look.maxWidth : button.implicitWidth
    implicitHeight: button.implicitHeight
    Layout.fillWidth: fullWidth

    FilledButton {
        id: button
        objectName: "button"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        width: root.fullWidth ? Math.max(look.minWidth, Math.min(root.width, look.maxWidth)) : implicitWidth
        text: root.label
        iconName: root.icon
        iconSize: 20
        enabled: root.pressable && root.enabled
        onClicked: root.action()
    }
}
