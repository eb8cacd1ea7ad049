import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// A new password with a code sent by e-mail: the address first, then the code and the password.
Page {
    id: view

    required property ForgotScreen screen

    background: null

    header: AppBar {
        title: "Şifremi unuttum"
        showBack: true
        onBack: view.screen.close()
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

            Label {
                objectName: "heading"
                Layout.fillWidth: true
                text: view.screen.heading
                color: AppInk.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 26
                font.weight: 800
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: "Kod 10 dakika geçerli. Sıfırlayınca tüm cihazlardan çıkış yapılır."
                color: AppInk.subtle
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }

            AppTextField {
                id: emailField
                objectName: "forgotEmailField"
                Layout.fillWidth: true
                Layout.topMargin: 24
                label: "E-posta adresi"
                Accessible.name: label
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                readOnly: view.screen.codeSent
                text: view.screen.email
                onTextEdited: view.screen.email = text
                onAccepted: view.screen.codeSent ? codeField.forceActiveFocus() : view.screen.submit()
            }
            FieldError { text: view.screen.emailError }

            AppTextField {
                id: codeField
                objectName: "forgotCodeField"
                visible: view.screen.codeSent
                Layout.fillWidth: true
                Layout.topMargin: 14
                label: "Doğrulama kodu"
                Accessible.name: label
                inputMethodHints: Qt.ImhDigitsOnly
                maximumLength: 6
                validator: RegularExpressionValidator { regularExpression: /[0-9]{0,6}/ }
                text: view.screen.code
                onTextEdited: view.screen.code = text
                onAccepted: passwordField.forceActiveFocus()
            }
            FieldError { text: view.screen.codeSent ? view.screen.codeError : "" }

            PasswordField {
                id: passwordField
                objectName: "newPasswordField"
                visible: view.screen.codeSent
                Layout.topMargin: 14
                label: "Yeni şifre (en az 12 karakter)"
                Accessible.name: label
                obscure: view.screen.obscure
                eyeTooltip: view.screen.obscureTooltip
                text: view.screen.newPassword
                onTextEdited: view.screen.newPassword = text
                onToggleObscure: view.screen.toggleObscure()
                onAccepted: view.screen.submit()
            }
            FieldError { text: view.screen.codeSent ? view.screen.newPasswordError : "" }

            TextButton {
                objectName: "otherEmailButton"
                visible: view.screen.codeSent
                Layout.topMargin: 6
                text: "Farklı e-posta kullan"
                Accessible.name: text
                onClicked: {
                    view.screen.useDifferentEmail()
                    emailField.forceActiveFocus()
                }
            }

            PrimaryButton {
                objectName: "forgotSubmitButton"
                Layout.topMargin: 20
                label: view.screen.primaryLabel
                Accessible.name: label
                action: view.screen.busy ? null : function () { view.screen.submit() }
            }
        }
    }

    Connections {
        target: view.screen
        // The second step starts at the code.
        function onChanged() {
            if (view.screen.codeSent && emailField.activeFocus)
                codeField.forceActiveFocus()
        }
    }

    Component.onCompleted: emailField.forceActiveFocus()
}
