import QtQuick
import QtQuick.Controls
import Tolami

// The face chosen by the entry screen: the loading indicator or the face's own view.
Item {
    id: root

    required property AppEntry entry
    readonly property Item face: faceLoader.item
    readonly property bool loading: busy.running

    objectName: "entryView"

    BusyIndicator {
        id: busy
        anchors.centerIn: parent
        running: root.entry.face === AppEntry.Loading
        visible: running
    }

    Loader {
        id: faceLoader
        anchors.fill: parent
    }

    Component {
        id: nameOnly
        Label {
            text: root.entry.faceName
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 22
        }
    }

    function showFace() {
        if (entry.face === AppEntry.Loading)
            faceLoader.sourceComponent = undefined
        else if (entry.faceView.toString() !== "")
            faceLoader.setSource(entry.faceView, { screen: entry.faceScreen })
        else
            faceLoader.sourceComponent = nameOnly
    }

    Connections {
        target: root.entry
        function onFaceChanged() { root.showFace() }
    }
    Component.onCompleted: showFace()
}
