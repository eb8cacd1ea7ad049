import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolami

// The filled button of the theme: primary fill, white text, a tinted shadow.
Button {
    id: control

    property string iconName: ""
    property real iconSize: 20
    property color fill: AppTheme.filledButton.background
    property color shadowColor: Qt.rgba(AppTheme.burgundy.r, AppTheme.burgundy.g, AppTheme.burgundy.b, 0.35)
    readonly property var look: AppTheme.filledButton
    // White on the divider-coloured fill would vanish: a disabled label takes the faded text colour.
    readonly property color disabledForeground: Qt.rgba(AppInk.text.r, AppInk.text.g, AppInk.text.b, 0.38)

    implicitWidth: Math.max(look.minWidth, Math.min(look.maxWidth, implicitContentWidth + leftPadding + rightPadding))
    implicitHeight: Math.max(look.minHeight, Math.min(look.maxHeight, implicitContentHeight + topPadding + bottomPadding))
    leftPadding: 24
    rightPadding: 24
    topPadding: 0
    bottomPadding: 0
    font.family: AppTheme.fontFamily
    font.pixelSize: look.fontSize
    font.weight: look.fontWeight
    font.letterSpacing: look.letterSpacing
    font.capitalization: Font.MixedCase
    Material.elevation: 0

    contentItem: Item {
        // The natural width, so that the label is cut only when the button cannot grow.
        implicitWidth: Math.ceil((glyph.visible ? glyph.width + row.spacing : 0) + label.implicitWidth)
        implicitHeight: row.implicitHeight
        Row {
            id: row
            anchors.centerIn: parent
            width: Math.min(implicitWidth, parent.width)
            spacing: 8
            AppIcon {
                id: glyph
                anchors.verticalCenter: parent.verticalCenter
                visible: control.iconName !== ""
                name: control.iconName
                size: control.iconSize
                color: label.color
            }
            Label {
                id: label
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, row.parent.width - (glyph.visible ? glyph.width + row.spacing : 0))
                text: control.text
                font: control.font
                color: control.enabled ? control.look.foreground : control.disabledForeground
                elide: Text.ElideRight
                maximumLineCount: 1
            }
        }
    }

    background: Item {
        implicitWidth: control.look.minWidth
        implicitHeight: control.look.minHeight
        SoftShadow {
            target: shape
            visible: control.enabled
            radius: shape.radius
            offsetY: control.look.elevation
            blur: control.look.elevation * 3
            color: control.shadowColor
        }
        Rectangle {
            id: shape
            anchors.fill: parent
            radius: control.look.radius
            color: control.enabled ? control.fill : AppInk.divider
            Rectangle {
                anchors.fill: parent
                radius: parent.radius
                color: "#ffffff"
                opacity: control.down ? 0.16 : control.hovered ? 0.08 : 0
            }
        }
    }
}
