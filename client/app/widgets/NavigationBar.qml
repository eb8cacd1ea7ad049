import QtQuick
import QtQuick.Controls
import Tolami

// The bottom navigation bar of the theme. `model` holds { label, icon, selectedIcon } entries;
// the selected entry sits on an outline-coloured indicator pill.
Rectangle {
    id: bar

    property var model: []
    property int currentIndex: 0
    readonly property var look: AppTheme.navigationBar
    signal selected(int index)

    implicitHeight: 72
    color: look.background

    Row {
        anchors.fill: parent
        Repeater {
            model: bar.model
            delegate: AbstractButton {
                id: tab
                required property int index
                required property var modelData
                readonly property bool current: index === bar.currentIndex
                width: bar.width / Math.max(1, bar.model.length)
                height: bar.height
                Accessible.name: modelData.label
                onClicked: bar.selected(index)

                Rectangle {
                    id: indicator
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    width: 56
                    height: 30
                    radius: 15
                    color: tab.current ? bar.look.indicator : "transparent"
                    AppIcon {
                        anchors.centerIn: parent
                        name: tab.current && tab.modelData.selectedIcon ? tab.modelData.selectedIcon : tab.modelData.icon
                        size: 22
                        color: tab.current ? AppInk.text : AppInk.subtle
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.top: indicator.bottom
                    anchors.topMargin: 4
                    text: tab.modelData.label
                    color: tab.current ? AppInk.text : AppInk.subtle
                    font.family: AppTheme.fontFamily
                    font.pixelSize: bar.look.fontSize
                    font.weight: bar.look.fontWeight
                }
            }
        }
    }
}
