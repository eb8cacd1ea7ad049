import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolami

// The text button of the theme: no fill, primary text, a light press tint.
Button {
    id: control

    property string iconName: ""
    property real iconSize: 18
    property color foreground: AppTheme.textButton.foreground
    readonly property var look: AppTheme.textButton

    flat: true
    leftPadding: 12
    rightPadding: 12
    topPadding: 8
    bottomPadding: 8
    font.family: AppTheme.fontFamily
    font.pixelSize: look.fontSize
    font.weight: look.fontWeight
    font.capitalization: Font.MixedCase
    opacity: enabled ? 1 : 0.45

    contentItem: Row {
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.iconName !== ""
            name: control.iconName
            size: control.iconSize
            color: control.foreground
        }
        Label {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            font: control.font
            color: control.foreground
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }

    background: Rectangle {
        implicitHeight: 40
        radius: control.look.radius
        color: Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b,
                       control.down ? 0.12 : control.hovered ? 0.06 : 0)
    }
}
