import QtQuick
import QtQuick.Controls
import Tolami

// A row of a settings list: a burgundy icon, title and subtitle, a chevron; tapping runs `action`.
Item {
    id: root

    property string icon: ""
    property string title: ""
    property string subtitle: ""
    // The function run when the row is tapped.
    property var action: null

    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight

    ItemDelegate {
        id: row
        anchors.fill: parent
        leftPadding: 16
        rightPadding: 12
        topPadding: 10
        bottomPadding: 10
        text: root.title
        onClicked: if (typeof root.action === "function") root.action()

        contentItem: Item {
            implicitWidth: 320
            implicitHeight: Math.max(44, texts.implicitHeight)
            AppIcon {
                id: leading
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: root.icon
                size: 24
                color: AppTheme.burgundy
            }
            Column {
                id: texts
                anchors.left: leading.right
                anchors.leftMargin: 16
                anchors.right: chevron.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    objectName: "title"
                    width: parent.width
                    text: root.title
                    color: AppInk.text
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 15
                    font.weight: 700
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "subtitle"
                    width: parent.width
                    visible: text !== ""
                    text: root.subtitle
                    color: AppInk.subtle
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
            AppIcon {
                id: chevron
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                size: 22
                color: AppInk.subtle
            }
        }
    }
}
