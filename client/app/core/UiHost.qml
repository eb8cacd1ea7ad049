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
            if (item)
                item.StackView.removed.connect(() => host.ui.resolve(requestId, undefined))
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
            sheetComponent.createObject(host, { requestId: requestId, screen: sheet, view: view }).open()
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
            focus: true
            title: spec.title
            closePolicy: spec.dismissible ? Popup.CloseOnEscape | Popup.CloseOnPressOutside : Popup.NoAutoClose

            Label {
                width: parent.width
                text: dialog.spec.text
                wrapMode: Text.Wrap
                visible: text !== ""
            }

            footer: DialogButtonBox {
                Repeater {
                    model: dialog.spec.keys
                    delegate: Button {
                        required property int index
                        required property string modelData
                        text: dialog.spec.labels[index]
                        flat: true
                        font.capitalization: Font.MixedCase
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
            height: Math.min(host.height * 0.9, Math.max(content.implicitHeight, host.height * 0.3))
            modal: true

            Loader {
                id: content
                anchors.fill: parent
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

        Column {
            width: parent.width
            spacing: 8
            Label {
                width: parent.width
                text: host.ui.notice
                wrapMode: Text.Wrap
            }
            ProgressBar {
                width: parent.width
                visible: host.ui.noticeProgress >= 0
                value: host.ui.noticeProgress
            }
        }
    }
}
