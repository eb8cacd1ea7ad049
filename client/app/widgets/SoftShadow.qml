import QtQuick
import Qt5Compat.GraphicalEffects

// The blurred shadow under a rounded shape: place it as the shape's sibling, below it.
RectangularGlow {
    id: shadow

    required property Item target
    property real radius: 0
    property real offsetY: 2
    property real blur: 8

    x: target.x
    y: target.y + offsetY
    width: target.width
    height: target.height
    glowRadius: blur / 2
    spread: 0
    cornerRadius: radius + glowRadius
}
