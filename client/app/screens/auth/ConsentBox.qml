import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// A tick box whose text wraps over several lines.
CheckBox {
    id: box

    Layout.fillWidth: true
    Accessible.name: text
    font.family: AppTheme.fontFamily
    font.pixelSize: 14

    contentItem: Label {
        leftPadding: box.indicator.width + box.spacing
        text: box.text
        font: box.font
        color: AppInk.text
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}
