import QtQuick
import Tolami

// A member's picture in a circle, or the initial of the name when there is no picture; an
// online dot at the bottom right. A picture that fails to load leaves the plain circle.
Item {
    id: root

    property string displayName: ""
    property real size: 40
    property bool online: false
    property string avatarUrl: ""
    readonly property string pictureUrl: Session.resolveAvatarUrl(avatarUrl)

    implicitWidth: size
    implicitHeight: size
    width: size
    height: size

    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: AppInk.divider
    }

    NetworkImage {
        objectName: "picture"
        anchors.fill: parent
        visible: root.pictureUrl !== ""
        source: root.pictureUrl
        headers: NetworkImage.WithSession
        fillMode: NetworkImage.Cover
        radius: width / 2
    }

    Text {
        objectName: "initial"
        anchors.centerIn: parent
        visible: root.pictureUrl === ""
        text: AppWidgets.initialOf(root.displayName)
        color: AppTheme.burgundy
        font.family: AppTheme.fontFamily
        font.pixelSize: Math.max(1, root.size * 0.36)
        font.weight: 800
    }

    Rectangle {
        visible: root.online
        width: root.size * 0.25
        height: width
        radius: width / 2
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 1
        color: AppTheme.sage
        border.color: "#ffffff"
        border.width: 2
    }
}
