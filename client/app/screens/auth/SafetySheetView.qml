import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// The safety principles, in a bottom sheet.
Item {
    id: view

    required property SafetySheet screen

    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        x: 24
        y: 16
        width: parent.width - 48
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: view.screen.heading
            color: AppInk.text
            font.family: AppTheme.fontFamily
            font.pixelSize: 20
            font.weight: 800
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: view.screen.text
            color: AppInk.subtle
            font.family: AppTheme.fontFamily
            font.pixelSize: 15
            lineHeight: 1.4
            wrapMode: Text.Wrap
        }
    }
}
