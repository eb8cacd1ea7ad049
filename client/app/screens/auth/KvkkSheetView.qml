import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// The summary of the personal-data notice: a sheet whose height follows the drag between its
// limits; once it is as tall as it gets, the text scrolls.
Item {
    id: view

    required property KvkkSheet screen
    readonly property real windowHeight: Window.height > 0 ? Window.height : 760

    // The sheet's host sizes it by this; the loader may sit below a drag handle.
    implicitHeight: view.screen.extent * windowHeight - (parent ? parent.y : 0)

    DragHandler {
        id: drag
        target: null
        xAxis.enabled: false
        property real startExtent: 0
        onActiveChanged: if (active) startExtent = view.screen.extent
        onTranslationChanged: if (active) view.screen.extent = startExtent - translation.y / view.windowHeight
    }

    Flickable {
        id: flick
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 24
        anchors.topMargin: 16
        contentHeight: column.implicitHeight + 24
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        interactive: view.screen.extent >= view.screen.maxExtent && contentHeight > height
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: flick.width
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
                objectName: "kvkkText"
                Layout.fillWidth: true
                text: view.screen.text
                color: AppInk.subtle
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                lineHeight: 1.5
                wrapMode: Text.Wrap
            }
        }
    }
}
