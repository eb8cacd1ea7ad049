import QtQuick
import Tolami

// A rounded pill with an optional icon and a short label; highlighted pills take the primary tint.
Rectangle {
    id: root

    property string icon: ""
    property string label: ""
    property bool highlighted: false
    readonly property color primary: AppTheme.scheme.primary

    implicitWidth: row.implicitWidth + 24
    implicitHeight: row.implicitHeight + 12
    radius: 20
    color: highlighted ? Qt.rgba(primary.r, primary.g, primary.b, 0.10)
                       : Qt.rgba(AppInk.divider.r, AppInk.divider.g, AppInk.divider.b, 0.60)
    border.width: 1
    border.color: highlighted ? Qt.rgba(primary.r, primary.g, primary.b, 0.25) : AppInk.divider

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        AppIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: root.icon !== ""
            name: root.icon
            size: 14
            color: root.highlighted ? root.primary : AppInk.subtle
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            color: root.highlighted ? root.primary : AppInk.text
            font.family: AppTheme.fontFamily
            // 12.5 logical pixels: pixel sizes are whole numbers, points are not (96 dpi: 0.75 pt a pixel).
            font.pointSize: 12.5 * 0.75
            font.weight: 600
        }
    }
}
