import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// Three pages introducing the service; the pages cross-fade as the button moves forward.
Item {
    id: view

    required property OnboardingScreen screen
    readonly property var spacing: screen.spacingFor(width, height)

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(560, flick.width - 48)
            x: (flick.width - width) / 2
            y: 24
            spacing: 0

            NuvexLogo {
                Layout.alignment: Qt.AlignHCenter
            }

            Item {
                id: pages
                Layout.fillWidth: true
                Layout.topMargin: view.spacing.above
                implicitHeight: {
                    let h = 0
                    for (let i = 0; i < pageRepeater.count; ++i) {
                        const page = pageRepeater.itemAt(i)
                        if (page && i === view.screen.page)
                            h = page.implicitHeight
                    }
                    return h
                }

                Repeater {
                    id: pageRepeater
                    model: view.screen.pageCount
                    delegate: ColumnLayout {
                        id: page
                        required property int index
                        readonly property bool current: index === view.screen.page
                        objectName: "page" + index
                        width: pages.width
                        spacing: 0
                        opacity: current ? 1 : 0
                        visible: opacity > 0
                        Behavior on opacity { NumberAnimation { duration: 250; easing.type: Easing.InOutQuad } }

                        Rectangle {
                            Layout.alignment: Qt.AlignHCenter
                            implicitWidth: view.spacing.tile
                            implicitHeight: view.spacing.tile
                            radius: width / 3
                            color: AppTheme.burgundy
                            AppIcon {
                                anchors.centerIn: parent
                                name: view.screen.pictureAt(page.index)
                                size: parent.width / 2
                                color: AppTheme.gold
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.topMargin: view.spacing.between
                            text: view.screen.titleAt(page.index)
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            color: AppInk.text
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 24
                            font.weight: 800
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.topMargin: 14
                            text: view.screen.textAt(page.index)
                            horizontalAlignment: Text.AlignHCenter
                            wrapMode: Text.Wrap
                            color: AppInk.subtle
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 16
                            lineHeight: 1.45
                        }
                    }
                }
            }

            Row {
                objectName: "dots"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: view.spacing.below
                Repeater {
                    model: view.screen.pageCount
                    delegate: Item {
                        required property int index
                        width: dot.width + 8
                        height: 7
                        Rectangle {
                            id: dot
                            x: 4
                            width: parent.index === view.screen.page ? 24 : 7
                            height: 7
                            radius: 3.5
                            color: parent.index === view.screen.page ? AppTheme.burgundy : AppInk.divider
                            Behavior on width { NumberAnimation { duration: 250 } }
                        }
                    }
                }
            }

            PrimaryButton {
                objectName: "nextButton"
                Layout.topMargin: 24
                label: view.screen.buttonLabel
                icon: "chevron_right"
                Accessible.name: label
                action: function () { view.screen.next() }
            }

            TextButton {
                objectName: "haveAccountButton"
                Layout.topMargin: 8
                Layout.alignment: Qt.AlignHCenter
                text: "Zaten hesabım var"
                Accessible.name: text
                onClicked: view.screen.skip()
            }
        }
    }
}
