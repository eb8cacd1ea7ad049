import QtQuick
import Tolami

// The product's mark: a burgundy tile with a gold sparkle, and the product name beside it.
Row {
    id: root

    spacing: 10

    Item {
        width: 42
        height: 42
        anchors.verticalCenter: parent.verticalCenter
        SoftShadow {
            target: tile
            radius: tile.radius
            offsetY: 4
            blur: 12
            color: Qt.rgba(AppTheme.burgundy.r, AppTheme.burgundy.g, AppTheme.burgundy.b, 0.35)
        }
        Rectangle {
            id: tile
            anchors.fill: parent
            radius: 14
            color: AppTheme.burgundy
            AppIcon {
                anchors.centerIn: parent
                name: "sparkle"
                size: 22
                color: AppTheme.gold
            }
        }
    }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: "Tolami"
        color: AppTheme.darkBurgundy
        font.family: AppTheme.fontFamily
        font.pixelSize: 22
        font.weight: 800
        font.letterSpacing: -0.5
    }
}
