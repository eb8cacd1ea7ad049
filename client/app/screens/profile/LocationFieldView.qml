import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// The place of a form in one tappable row: globe or marker, "Konum" and the choice, a chevron.
AbstractButton {
    id: control

    required property LocationField field
    // The theme's highest surface container, or its surface when it has none.
    readonly property color panel: AppTheme.scheme.surfaceContainerHighest.a > 0
                                   ? AppTheme.scheme.surfaceContainerHighest : AppTheme.scheme.surface

    implicitWidth: 360
    implicitHeight: contentItem.implicitHeight + topPadding + bottomPadding
    padding: 14
    enabled: !field.picking
    onClicked: field.open()

    background: Rectangle {
        radius: 12
        color: Qt.rgba(control.panel.r, control.panel.g, control.panel.b, 0.45)
    }

    contentItem: RowLayout {
        spacing: 12

        AppIcon {
            name: control.field.empty ? "globe" : "place"
            size: 20
            color: AppInk.subtle
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                text: "Konum"
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                color: AppInk.subtle
            }
            Label {
                Layout.fillWidth: true
                text: control.field.valueText
                elide: Text.ElideRight
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                font.weight: control.field.empty ? Font.Medium : Font.Bold
                color: control.field.empty ? AppInk.subtle : AppInk.text
            }
        }
        AppIcon {
            name: "chevron_right"
            size: 20
            color: AppInk.subtle
        }
    }
}
