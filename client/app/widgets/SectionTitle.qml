import QtQuick
import Tolami

// A section's title over a short burgundy bar; an optional text button at the far end.
Item {
    id: root

    property string title: ""
    // Empty: no button.
    property string actionLabel: ""
    // The function the button runs; without one the button is drawn disabled.
    property var action: null

    implicitWidth: titleText.implicitWidth + (button.visible ? button.implicitWidth + 12 : 0)
    implicitHeight: Math.max(titleColumn.implicitHeight, button.visible ? button.implicitHeight : 0)

    Column {
        id: titleColumn
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        width: root.width - (button.visible ? button.width + 12 : 0)
        spacing: 5
        Text {
            id: titleText
            width: Math.min(implicitWidth, parent.width)
            text: root.title
            color: AppInk.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 22
            font.weight: 800
            font.letterSpacing: -0.5
            elide: Text.ElideRight
        }
        Rectangle {
            width: 30
            height: 4
            radius: 2
            color: AppTheme.burgundy
        }
    }

    TextButton {
        id: button
        objectName: "actionButton"
        visible: root.actionLabel !== ""
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: root.actionLabel
        enabled: typeof root.action === "function"
        onClicked: root.action()
    }
}
