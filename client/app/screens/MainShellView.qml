import QtQuick
import QtQuick.Controls
import Tolami

// The signed-in window. A wide landscape window has the navigation rail at the left edge and a
// divider; otherwise the ad banner and the bottom navigation bar sit below the content. The
// content is the visible tab's screen, centred and at most contentMaxWidth wide. All six tab
// views stay loaded, so each keeps its state while another tab is shown.
Item {
    id: root

    required property MainShell screen

    readonly property bool rail: root.screen ? root.screen.useRail(width, height) : false
    readonly property int current: root.screen ? root.screen.tabIndex : 0
    readonly property var tabs: root.screen ? root.screen.tabs : []
    readonly property QtObject hostWindow: root.Window.window

    function choose(index) {
        if (root.screen)
            root.screen.tabIndex = index
    }
    function watchFirstFrame() {
        if (root.screen && root.hostWindow)
            root.screen.watchFirstFrame(root.hostWindow)
    }
    onHostWindowChanged: watchFirstFrame()
    Component.onCompleted: watchFirstFrame()

    ShellRail {
        id: railBar
        objectName: "rail"
        visible: root.rail
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.rail ? implicitWidth : 0
        model: root.tabs
        currentIndex: root.current
        onSelected: index => root.choose(index)
    }

    Rectangle {
        id: divider
        visible: root.rail
        anchors.left: railBar.right
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: root.rail ? 1 : 0
        color: AppInk.divider
    }

    Item {
        id: contentArea
        objectName: "contentArea"
        anchors.left: divider.right
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: bottomArea.top

        Repeater {
            id: slots
            model: root.tabs
            delegate: Loader {
                id: slot
                required property int index
                required property var modelData

                objectName: "tabSlot" + index
                width: Math.min(contentArea.width, root.screen ? root.screen.contentMaxWidth : contentArea.width)
                height: contentArea.height
                anchors.horizontalCenter: parent.horizontalCenter
                visible: index === root.current
                // The tab's screen by its class name's view; a screen without a view shows the label.
                Component.onCompleted: {
                    if (modelData.view.toString() !== "")
                        setSource(modelData.view, { screen: modelData.screen })
                    else
                        sourceComponent = labelOnly
                }

                Component {
                    id: labelOnly
                    Label {
                        text: slot.modelData.label
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        font.pixelSize: 22
                    }
                }
            }
        }
    }

    Column {
        id: bottomArea
        objectName: "bottomArea"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: root.rail ? 0 : implicitHeight
        visible: !root.rail

        // Exists only in the bottom-bar layout: switching to the rail removes the banner.
        Loader {
            id: banner
            objectName: "adBannerSlot"
            active: !root.rail && root.screen !== null
            width: parent.width
            sourceComponent: AdBanner {
                ads: root.screen ? root.screen.ads : null
                topGap: 8
            }
        }

        NavigationBar {
            id: bottomBar
            objectName: "bottomBar"
            width: parent.width
            model: root.tabs
            currentIndex: root.current
            onSelected: index => root.choose(index)
        }
    }
}
