import QtQuick
import QtQuick.Controls
import Tolami

// Hosts what screens ask the Ui for: the navigation stack, dialogs, bottom sheets and notices.
Item {
    id: host

    required property Ui ui
    property alias initialItem: stack.initialItem

    StackView {
        id: stack
        anchors.fill: parent
        focus: true

        Keys.onEscapePressed: event => {
            if (stack.depth > 1) {
                host.ui.pop()
                event.accepted = true
            }
        }
    }

    Connections {
        target: host.ui
        function onPushRequested(requestId, screen, view) {
            const item = stack.push(view, { screen: screen })
            if (item) {
                host.ui.attachView(requestId, item)
                item.StackView.removed.connect(() => host.ui.resolve(requestId, undefined))
            }
            else
                host.ui.resolve(requestId, undefined)
        }
        function onPopRequested() {
            if (stack.depth > 1)
                stack.pop()
        }
        function onDialogRequested(requestId, spec) {
            dialogComponent.createObject(host, { requestId: requestId, spec: spec }).open()
        }
        function onSheetRequested(requestId, sheet, view) {
            const drawer = sheetComponent.createObject(host, { requestId: requestId, screen: sheet, view: view })
            host.ui.attachView(requestId, drawer)
            drawer.open()
        }
    }

    Component {
        id: dialogComponent
        Dialog {
            id: dialog
            property int requestId
            property var spec
            property string answer: ""

            anchors.centerIn: parent
            width: Math.min(host.width - 48, 420)
            modal: true
            Overlay.modal: Rectangle {
                color: "#52000000"
            }
            focus: true
            title: spec.title
            padding: 24
            topPadding: 16

            background: Rectangle {
                color: AppTheme.dialog.background
                radius: AppTheme.dialog.radius
            }

            header: Label {
                visible: dialog.title !== ""
                text: dialog.title
                leftPadding: 24
                rightPadding: 24
                topPadding: 24
                wrapMode: Text.Wrap
                color: AppInk.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 20
                font.weight: 700
            }
            closePolicy: spec.dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.CloseOnEscape

            Label {
                width: parent.width
                text: dialog.spec.text
                wrapMode: Text.Wrap
                visible: text !== ""
                color: AppInk.subtle
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                lineHeight: 1.3
            }

            footer: DialogButtonBox {
                padding: 12
                background: Item {}
                Repeater {
                    model: dialog.spec.keys
                    delegate: TextButton {
                        required property int index
                        required property string modelData
                        text: dialog.spec.labels[index]
                        Accessible.name: text
                        onClicked: {
                            dialog.answer = modelData
                            dialog.close()
                        }
                    }
                }
            }

            onClosed: {
                host.ui.resolve(requestId, answer)
                destroy()
            }
        }
    }

    Component {
        id: sheetComponent
        Drawer {
            id: sheet
            property int requestId
            property QtObject screen
            property url view
            property var result

            edge: Qt.BottomEdge
            width: host.width
            height: Math.min(host.height * 0.9, Math.max(content.implicitHeight + content.y, host.height * 0.3))
            modal: true
            Overlay.modal: Rectangle {
                color: "#52000000"
            }

            // Card-coloured, rounded at the top only, with a drag handle.
            background: Item {
                clip: true
                Rectangle {
                    width: parent.width
                    height: parent.height + AppTheme.bottomSheet.radius
                    radius: AppTheme.bottomSheet.radius
                    color: AppTheme.bottomSheet.background
                }
                Rectangle {
                    visible: AppTheme.bottomSheet.handleShown
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 12
                    width: 32
                    height: 4
                    radius: 2
                    color: AppTheme.bottomSheet.handle
                }
            }

            Loader {
                id: content
                y: 28
                width: parent.width
                height: parent.height - y
                Component.onCompleted: setSource(sheet.view, { screen: sheet.screen })
            }

            Connections {
                target: host.ui
                function onCloseSheetRequested(value) {
                    sheet.result = value
                    sheet.close()
                }
            }

            onClosed: {
                host.ui.resolve(requestId, result)
                destroy()
            }
        }
    }

    Pane {
        id: noticeBar
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        width: Math.min(host.width - 32, 560)
        visible: host.ui.notice !== ""
        z: 100
        padding: 16

        // Floating above the bottom edge, in the theme's notice colour.
        background: Rectangle {
            radius: AppTheme.notice.radius
            color: AppTheme.notice.background
        }

        Column {
            width: parent.width
            spacing: 8
            Label {
                width: parent.width
                text: host.ui.notice
                wrapMode: Text.Wrap
                color: AppTheme.notice.foreground
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
            }
            ProgressBar {
                width: parent.width
                visible: host.ui.noticeProgress >= 0
                value: host.ui.noticeProgress
            }
        }
    }
}
