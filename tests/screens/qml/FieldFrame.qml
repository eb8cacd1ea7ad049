import QtQuick
import QtQuick.Layouts
import Tolami

// A form's place field on the page background, once empty and once with a choice.
Rectangle {
    id: root

    required property LocationField empty
    required property LocationField chosen

    color: AppTheme.background

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 16

        LocationFieldView {
            Layout.fillWidth: true
            field: root.empty
        }
        LocationFieldView {
            Layout.fillWidth: true
            field: root.chosen
        }
        Item {
            Layout.fillHeight: true
        }
    }
}
