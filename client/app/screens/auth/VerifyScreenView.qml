import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// The 6-digit code that verifies the address and signs in.
Page {
    id: view

    required property VerifyScreen screen

    background: null

    header: AppBar {
        showBack: true
        onBack: view.screen.back()
    }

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
            y: 16
            spacing: 0

            NuvexLogo {}

            Label {
                Layout.fillWidth: true
                Layout.topMargin: 28
                text: "E-postanı doğrula"
                color: AppInk.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 28
                font.weight: 800
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: view.screen.sentLine
                color: AppInk.subtle
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }

            AppTextField {
                id: codeField
                objectName: "codeField"
                Layout.fillWidth: true
                Layout.topMargin: 28
                label: "Doğrulama kodu"
                Accessible.name: label
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 6
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                text: view.screen.code
                onTextEdited: view.screen.code = text
                onAccepted: view.screen.verify()
            }

            PrimaryButton {
                objectName: "verifyButton"
                Layout.topMargin: 20
                label: view.screen.verifyLabel
                Accessible.name: label
                action: view.screen.busy ? null : function () { view.screen.verify() }
            }

            // Only this button follows the countdown.
            TextButton {
                objectName: "resendButton"
                Layout.topMargin: 12
                Layout.alignment: Qt.AlignHCenter
                text: view.screen.resendLabel
                Accessible.name: text
                enabled: view.screen.resendEnabled
                onClicked: view.screen.resend()
            }
        }
    }

    Component.onCompleted: codeField.forceActiveFocus()
}
