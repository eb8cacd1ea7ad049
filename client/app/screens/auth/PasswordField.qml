import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// A password field with an eye button at its end that shows or hides what was typed.
AppTextField {
    id: field

    property bool obscure: true
    property string eyeTooltip: ""
    signal toggleObscure()

    Layout.fillWidth: true
    echoMode: obscure ? TextInput.Password : TextInput.Normal
    rightPadding: 52
    inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase

    ToolButton {
        id: eye
        objectName: "eyeButton"
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        // The keyboard goes from field to field; the eye is for the mouse.
        focusPolicy: Qt.NoFocus
        Accessible.name: field.eyeTooltip
        ToolTip.visible: hovered
        ToolTip.text: field.eyeTooltip
        ToolTip.delay: 500
        contentItem: AppIcon {
            name: field.obscure ? "visibility" : "visibility_off"
            size: 22
            color: AppInk.subtle
        }
        onClicked: field.toggleObscure()
    }
}
