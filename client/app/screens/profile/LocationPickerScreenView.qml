import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// Chooses a place step by step: the crumbs of what is chosen, a search field and the list of
// the current step. A spinner alone until the catalogue has been read.
Page {
    id: view

    required property LocationPickerScreen screen
    readonly property color primary: AppTheme.scheme.primary

    background: Rectangle { color: AppTheme.background }

    header: AppBar {
        title: "Konum seç"
        showBack: true
        onBack: view.screen.back()

        TextButton {
            visible: view.screen.hasSelection
            text: "Temizle"
            onClicked: view.screen.clear()
        }
        TextButton {
            visible: view.screen.hasSelection
            text: "Bitir"
            onClicked: view.screen.confirm()
        }
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: !view.screen.loaded
        visible: running
    }

    ColumnLayout {
        anchors.fill: parent
        visible: view.screen.loaded
        spacing: 0

        ListView {
            id: crumbs
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.preferredHeight: count === 0 ? 4 : 34
            orientation: ListView.Horizontal
            clip: true
            spacing: 2
            boundsBehavior: Flickable.StopAtBounds
            model: view.screen.crumbs
            delegate: Row {
                id: crumb
                required property int index
                required property string modelData
                readonly property bool last: index === crumbs.count - 1

                height: crumbs.height
                spacing: 2

                AppIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: crumb.index > 0
                    name: "chevron_right"
                    size: 16
                    color: AppInk.subtle
                }
                Label {
                    anchors.verticalCenter: parent.verticalCenter
                    text: crumb.modelData
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                    font.weight: crumb.last ? Font.Bold : Font.Medium
                    color: crumb.last ? AppInk.text : AppInk.subtle

                    TapHandler {
                        onTapped: view.screen.tapCrumb(crumb.index)
                    }
                }
            }
        }

        AppTextField {
            id: search
            objectName: "search"
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.bottomMargin: 8
            implicitHeight: 46
            topPadding: 10
            bottomPadding: 10
            hint: view.screen.searchHint
            leadingIcon: "search"
            onTextChanged: view.screen.setSearchText(text)
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ListView {
                id: list
                anchors.fill: parent
                clip: true
                model: view.screen.rows
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property var modelData

                    width: ListView.view.width
                    height: 60
                    leftPadding: 16
                    rightPadding: 16
                    onClicked: view.screen.tapRow(row.index)

                    contentItem: RowLayout {
                        spacing: 14

                        Rectangle {
                            visible: row.modelData.badge !== ""
                            Layout.preferredWidth: 32
                            Layout.preferredHeight: 32
                            radius: 16
                            color: Qt.rgba(view.primary.r, view.primary.g, view.primary.b, 0.12)
                            Label {
                                anchors.centerIn: parent
                                text: row.modelData.badge
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 11
                                font.weight: Font.Bold
                                color: view.primary
                            }
                        }
                        AppIcon {
                            visible: row.modelData.icon !== ""
                            name: row.modelData.icon !== "" ? row.modelData.icon : "place"
                            size: 22
                            color: AppInk.subtle
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: row.modelData.title
                                elide: Text.ElideRight
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 15
                                font.weight: Font.DemiBold
                                color: AppInk.text
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: text !== ""
                                text: row.modelData.subtitle
                                elide: Text.ElideRight
                                font.family: AppTheme.fontFamily
                                font.pixelSize: 12
                                color: AppInk.subtle
                            }
                        }
                        AppIcon {
                            visible: row.modelData.checked
                            name: "check"
                            size: 22
                            color: view.primary
                        }
                        AppIcon {
                            visible: row.modelData.chevron
                            name: "chevron_right"
                            size: 20
                            color: AppInk.subtle
                        }
                    }
                }
            }

            Label {
                anchors.centerIn: parent
                visible: list.count === 0
                text: "Sonuç bulunamadı."
                font.family: AppTheme.fontFamily
                font.pixelSize: 14
                color: AppInk.subtle
            }
        }
    }
}
