import QtQuick
import QtQuick.Controls
import Tolami

// The chip of the theme: outline fill, primary when selected (white label then).
AbstractButton {
    id: control

    property bool selected: false
    property string iconName: ""
    readonly property var look: AppTheme.chip

    leftPadding: 14
    rightPadding: 14
    topPadding: 8
    bottomPadding: 8
    font.family: AppTheme.fontFamily
    font.pixelSize: 13
    font.weight: 600

    contentItem: Row {
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: 16
            color: label.color
        }
        Text {
            id: label
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.selected ? control.look.selectedForeground : AppInk.text
        }
    }

    background: Rectangle {
        radius: control.look.radius
        color: control.selected ? control.look.selected : control.look.background
        opacity: control.enabled ? 1 : 0.5
    }
}
