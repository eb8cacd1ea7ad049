import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolami

// The outlined button of the theme: a border in the outline colour, primary text.
Button {
    id: control

    property string iconName: ""
    property real iconSize: 18
    property color foreground: AppTheme.outlinedButton.foreground
    property color borderColor: AppTheme.outlinedButton.border
    readonly property var look: AppTheme.outlinedButton

    implicitWidth: Math.max(look.minWidth, Math.min(look.maxWidth, implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(look.minHeight, Math.min(look.maxHeight, implicitContentHeight + topPadding + bottomPadding))
    leftPadding: 20
    rightPadding: 20
    topPadding: 0
    bottomPadding: 0
    font.family: AppTheme.fontFamily
    font.pixelSize: look.fontSize
    font.weight: look.fontWeight
    font.capitalization: Font.MixedCase
    Material.elevation: 0
    opacity: enabled ? 1 : 0.5

    contentItem: Item {
        // The natural width, so that the label is cut only when the button cannot grow.
        implicitWidth: Math.ceil((glyph.visible ? glyph.width + row.spacing : 0) + label.implicitWidth)
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 8
            AppIcon {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName !== ""
                name: control.iconName
                size: control.iconSize
                color: control.foreground
            }
            Label {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, row.parent.width - (glyph.visible ? glyph.width + row.spacing : 0))
                text: control.text
                font: control.font
                color: control.foreground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    background: Rectangle {
        implicitWidth: control.look.minWidth
        implicitHeight: control.look.minHeight
        radius: control.look.radius
        color: control.down ? Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b, 0.12)
             : control.hovered ? Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b, 0.06)
             : "transparent"
        border.color: control.borderColor
        border.width: control.look.borderWidth
    }
}
