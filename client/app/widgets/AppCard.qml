import QtQuick
import Tolami

// The card of the theme: card colour, outline border, radius 24 and a primary-tinted shadow.
Item {
    id: card

    default property alias content: inner.data
    property real padding: 16
    readonly property var look: AppTheme.card

    implicitWidth: inner.childrenRect.width + 2 * padding
    implicitHeight: inner.childrenRect.height + 2 * padding

    SoftShadow {
        target: shape
        radius: card.look.radius
        offsetY: card.look.elevation
        blur: card.look.elevation * 4
        color: card.look.shadow
    }
    Rectangle {
        id: shape
        anchors.fill: parent
        radius: card.look.radius
        color: card.look.background
        border.color: card.look.border
        border.width: card.look.borderWidth
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.padding
    }
}
