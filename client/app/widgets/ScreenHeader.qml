import QtQuick
import Tolami

// The head of a tab screen: title and subtitle, and an optional trailing button at the top right.
Item {
    id: root

    property string title: ""
    property string subtitle: ""
    property Item trailing: null

    implicitWidth: texts.implicitWidth + (slot.width > 0 ? slot.width + 12 : 0)
    implicitHeight: Math.max(texts.implicitHeight, slot.height)

    onTrailingChanged: if (trailing) trailing.parent = slot

    Column {
        id: texts
        anchors.left: parent.left
        anchors.top: parent.top
        width: root.width - (slot.width > 0 ? slot.width + 12 : 0)
        spacing: 5
        Text {
            objectName: "title"
            width: parent.width
            text: root.title
            color: AppInk.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 24
            font.weight: 800
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "subtitle"
            width: parent.width
            text: root.subtitle
            color: AppInk.subtle
            font.family: AppTheme.fontFamily
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: slot
        anchors.right: parent.right
        anchors.top: parent.top
        width: root.trailing ? root.trailing.width : 0
        height: root.trailing ? root.trailing.height : 0
    }
}
