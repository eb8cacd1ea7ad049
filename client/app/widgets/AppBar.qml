import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// The app bar of the theme: window-coloured, no elevation, title at the start; an optional back
// arrow and actions at the end.
ToolBar {
    id: bar

    property string title: ""
    property bool showBack: false
    default property alias actions: actionRow.data
    readonly property var look: AppTheme.appBar
    signal back()

    implicitHeight: 56
    leftPadding: showBack ? 4 : 16
    rightPadding: 8

    background: Rectangle { color: bar.look.background }

    contentItem: RowLayout {
        spacing: 4
        ToolButton {
            visible: bar.showBack
            contentItem: AppIcon { name: "arrow_back"; size: 24; color: bar.look.foreground }
            onClicked: bar.back()
        }
        Label {
            Layout.fillWidth: true
            text: bar.title
            color: bar.look.foreground
            font.family: AppTheme.fontFamily
            font.pixelSize: 20
            font.weight: 700
            elide: Text.ElideRight
            horizontalAlignment: Text.AlignLeft
        }
        RowLayout {
            id: actionRow
            spacing: 0
        }
    }
}
