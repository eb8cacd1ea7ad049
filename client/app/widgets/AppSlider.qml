import QtQuick
import QtQuick.Controls
import Tolami

// The slider of the theme: a 4-high track, primary active part and thumb, outline inactive part,
// a primary press halo.
Slider {
    id: control

    readonly property var look: AppTheme.slider

    implicitHeight: 40
    leftPadding: 12
    rightPadding: 12

    background: Item {
        x: control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        width: control.availableWidth
        height: control.look.trackHeight
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: control.look.inactiveTrack
        }
        Rectangle {
            width: control.visualPosition * parent.width
            height: parent.height
            radius: height / 2
            color: control.look.selected
        }
    }

    handle: Item {
        x: control.leftPadding + control.visualPosition * control.availableWidth - width / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        width: 20
        height: 20
        Rectangle {
            anchors.centerIn: parent
            width: 40
            height: 40
            radius: 20
            color: control.look.overlay
            visible: control.pressed || control.hovered
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: control.look.foreground
        }
    }
}
