import QtQuick
import Tolami

// The placeholder of an empty list: an icon in a tinted circle, a title and a message, centred.
Item {
    id: root

    property string icon: ""
    property string title: ""
    property string message: ""

    implicitWidth: 360
    implicitHeight: column.implicitHeight + 64

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, root.width - 64)

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44 + 2 * 20
            height: width
            radius: width / 2
            color: Qt.rgba(AppTheme.burgundy.r, AppTheme.burgundy.g, AppTheme.burgundy.b, 0.08)
            AppIcon {
                anchors.centerIn: parent
                name: root.icon
                size: 44
                color: AppTheme.burgundy
            }
        }
        Item { width: 1; height: 18 }
        Text {
            width: parent.width
            text: root.title
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: AppInk.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 22
            font.weight: 800
        }
        Item { width: 1; height: 8 }
        Text {
            width: parent.width
            text: root.message
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeight: 1.4
            color: AppInk.subtle
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
        }
    }
}
