import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// The message of a failed field rule, under its field; takes no room while the rule holds.
Label {
    Layout.fillWidth: true
    Layout.leftMargin: 16
    Layout.topMargin: 4
    visible: text !== ""
    color: AppTheme.errorRed
    font.family: AppTheme.fontFamily
    font.pixelSize: 12
    wrapMode: Text.Wrap
}
