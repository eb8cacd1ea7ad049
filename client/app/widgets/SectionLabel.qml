import QtQuick
import Tolami

// A small upper-cased label heading a group of controls.
Row {
    id: root

    property string icon: ""
    property string label: ""

    spacing: 6

    AppIcon {
        anchors.verticalCenter: parent.verticalCenter
        name: root.icon
        size: 15
        color: AppInk.subtle
    }
    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: AppWidgets.upperCase(root.label)
        color: AppInk.subtle
        font.family: AppTheme.fontFamily
        font.pixelSize: 11
        font.weight: 700
        font.letterSpacing: 0.8
    }
}
