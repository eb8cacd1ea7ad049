import QtQuick
import QtQuick.Controls
import Tolami

// The navigation rail of a wide window: the destinations stacked at the left edge, every label
// always shown; the selected one sits on the indicator pill with its filled icon.
Rectangle {
    id: rail

    // { label, icon, selectedIcon } entries, in tab order.
    property var model: []
    property int currentIndex: 0
    readonly property var look: AppTheme.navigationBar
    signal selected(int index)

    implicitWidth: 92
    color: look.background

    Column {
        anchors.top: parent.top
        anchors.topMargin: 20
        width: parent.width
        spacing: 8

        Repeater {
            model: rail.model
            delegate: AbstractButton {
                id: destination
                required property int index
                required property var modelData
                readonly property bool current: index === rail.currentIndex

                objectName: "railDestination" + index
                width: rail.width
                height: 64
                hoverEnabled: true
                Accessible.name: modelData.label
                onClicked: rail.selected(index)

                Rectangle {
                    id: pill
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 4
                    width: 56
                    height: 32
                    radius: 16
                    color: destination.current ? rail.look.indicator
                                               : destination.hovered ? Qt.rgba(rail.look.indicator.r, rail.look.indicator.g,
                                                                               rail.look.indicator.b, 0.45)
                                                                     : "transparent"
                    AppIcon {
                        anchors.centerIn: parent
                        name: destination.current ? destination.modelData.selectedIcon : destination.modelData.icon
                        size: 24
                        color: destination.current ? AppInk.text : AppInk.subtle
                    }
                }
                Text {
                    anchors.top: pill.bottom
                    anchors.topMargin: 4
                    width: parent.width - 8
                    anchors.horizontalCenter: parent.horizontalCenter
                    horizontalAlignment: Text.AlignHCenter
                    elide: Text.ElideRight
                    text: destination.modelData.label
                    color: destination.current ? AppInk.text : AppInk.subtle
                    font.family: AppTheme.fontFamily
                    font.pixelSize: rail.look.fontSize
                    font.weight: destination.current ? Font.Bold : rail.look.fontWeight
                }
            }
        }
    }
}
