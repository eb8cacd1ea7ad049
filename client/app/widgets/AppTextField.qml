import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolami

// The text field of the theme: filled, rounded, an outline when enabled and a primary border
// when focused; the label floats above the text when the field has content or focus.
TextField {
    id: control

    property string label: ""
    property string hint: ""
    property string leadingIcon: ""
    readonly property var look: AppTheme.textField
    readonly property bool floated: control.text !== "" || control.activeFocus || control.preeditText !== ""

    implicitHeight: 56
    leftPadding: leadingIcon !== "" ? 48 : 16
    rightPadding: 16
    topPadding: label !== "" ? 26 : 16
    bottomPadding: label !== "" ? 8 : 16
    verticalAlignment: TextInput.AlignVCenter
    font.family: AppTheme.fontFamily
    font.pixelSize: 15
    color: AppInk.text
    selectionColor: AppTheme.scheme.primary
    selectedTextColor: "#ffffff"
    placeholderText: ""

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 56
        radius: control.look.radius
        color: control.look.background
        border.color: control.activeFocus ? control.look.focusBorder : control.enabled ? control.look.border : "transparent"
        border.width: control.activeFocus ? control.look.focusBorderWidth : control.enabled ? control.look.borderWidth : 0

        AppIcon {
            visible: control.leadingIcon !== ""
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: control.leadingIcon
            size: 20
            color: AppInk.subtle
        }

        Text {
            id: floatingLabel
            visible: control.label !== ""
            x: control.leftPadding
            y: control.floated ? 7 : (parent.height - height) / 2
            text: control.label
            color: control.look.label
            font.family: AppTheme.fontFamily
            font.pixelSize: control.floated ? 12 : 15
            elide: Text.ElideRight
            width: parent.width - control.leftPadding - control.rightPadding
            Behavior on y { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
            Behavior on font.pixelSize { NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
        }

        Text {
            visible: control.hint !== "" && control.text === "" && (control.label === "" || control.activeFocus)
            x: control.leftPadding
            y: control.topPadding + (parent.height - control.topPadding - control.bottomPadding - height) / 2
            text: control.hint
            color: AppInk.subtle
            font: control.font
        }
    }
}
