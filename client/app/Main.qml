import QtQuick
import QtQuick.Controls
import Tolami

// The application window: the navigation stack whose first screen is the entry face,
// and the hosts of the dialogs, sheets and notices that screens ask the Ui for.
ThemedWindow {
    id: window

    required property NuvexApp app

    width: 1100
    height: 760
    minimumWidth: 380
    minimumHeight: 560
    visible: true
    title: app.title

    UiHost {
        anchors.fill: parent
        ui: window.app.ui
        initialItem: EntryView {
            entry: window.app.entry
        }
    }
}
