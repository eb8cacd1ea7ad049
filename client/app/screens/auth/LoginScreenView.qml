import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// Sign-in and registration on one form.
Page {
    id: view

    required property LoginScreen screen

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
                objectName: "heading"
                Layout.fillWidth: true
                Layout.topMargin: 28
                text: view.screen.heading
                color: AppInk.text
                font.family: AppTheme.fontFamily
                font.pixelSize: 28
                font.weight: 800
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 8
                text: view.screen.subheading
                color: AppInk.subtle
                font.family: AppTheme.fontFamily
                font.pixelSize: 15
                wrapMode: Text.Wrap
            }

            AppTextField {
                id: emailField
                objectName: "emailField"
                Layout.fillWidth: true
                Layout.topMargin: 28
                label: "E-posta adresi"
                Accessible.name: label
                inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                text: view.screen.email
                onTextEdited: view.screen.email = text
                onAccepted: passwordField.forceActiveFocus()
            }
            FieldError { text: view.screen.emailError }

            PasswordField {
                id: passwordField
                objectName: "passwordField"
                Layout.topMargin: 14
                label: "Şifre"
                Accessible.name: label
                obscure: view.screen.obscure
                eyeTooltip: view.screen.obscureTooltip
                text: view.screen.password
                onTextEdited: view.screen.password = text
                onToggleObscure: view.screen.toggleObscure()
                onAccepted: view.screen.isLogin ? view.screen.submit() : displayNameField.forceActiveFocus()
            }
            FieldError { text: view.screen.passwordError }

            AppTextField {
                id: displayNameField
                objectName: "displayNameField"
                visible: !view.screen.isLogin
                Layout.fillWidth: true
                Layout.topMargin: 14
                label: "Görünen ad"
                Accessible.name: label
                text: view.screen.displayName
                onTextEdited: view.screen.displayName = text
                onAccepted: inviteField.forceActiveFocus()
            }
            FieldError { text: view.screen.isLogin ? "" : view.screen.displayNameError }

            AppTextField {
                id: inviteField
                objectName: "inviteCodeField"
                visible: !view.screen.isLogin
                Layout.fillWidth: true
                Layout.topMargin: 14
                label: "Davet kodu (opsiyonel)"
                Accessible.name: label
                text: view.screen.inviteCode
                onTextEdited: view.screen.inviteCode = text
                // The last field of the form: Enter submits, as on any desktop form.
                onAccepted: view.screen.submit()
            }
            Label {
                visible: !view.screen.isLogin
                Layout.fillWidth: true
                Layout.topMargin: 6
                Layout.leftMargin: 16
                text: "Topluluktan biri davet ettiyse kodunu yaz, onaylı rozet kazan."
                color: AppInk.subtle
                font.family: AppTheme.fontFamily
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }

            ConsentBox {
                objectName: "ageCheck"
                Layout.topMargin: 10
                text: "18 yaşından büyük olduğumu onaylıyorum."
                checked: view.screen.ageConfirmed
                onToggled: view.screen.ageConfirmed = checked
            }

            ConsentBox {
                objectName: "kvkkCheck"
                visible: !view.screen.isLogin
                text: "KVKK aydınlatma metnini okudum, verilerimin işlenmesini kabul ediyorum."
                checked: view.screen.kvkkAccepted
                onToggled: view.screen.kvkkAccepted = checked
            }
            TextButton {
                objectName: "readKvkkButton"
                visible: !view.screen.isLogin
                Layout.leftMargin: 44
                text: "Metni oku"
                Accessible.name: text
                font.pixelSize: 13
                onClicked: view.screen.openKvkk()
            }

            TextButton {
                objectName: "forgotButton"
                visible: view.screen.isLogin
                Layout.alignment: Qt.AlignRight
                text: "Şifremi unuttum"
                Accessible.name: text
                onClicked: view.screen.openForgot()
            }

            PrimaryButton {
                objectName: "submitButton"
                Layout.topMargin: 14
                label: view.screen.primaryLabel
                Accessible.name: label
                action: view.screen.busy ? null : function () { view.screen.submit() }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 20
                spacing: 12
                Rectangle { Layout.fillWidth: true; height: 1; color: AppInk.divider }
                Label {
                    text: "veya"
                    color: AppInk.subtle
                    font.family: AppTheme.fontFamily
                    font.pixelSize: 13
                }
                Rectangle { Layout.fillWidth: true; height: 1; color: AppInk.divider }
            }

            OutlinedButton {
                id: googleButton
                objectName: "googleButton"
                Layout.topMargin: 20
                Layout.fillWidth: true
                Layout.maximumWidth: 480
                Layout.alignment: Qt.AlignHCenter
                text: view.screen.googleLabel
                Accessible.name: text
                enabled: !view.screen.googleBusy
                onClicked: view.screen.signInWithGoogle()
                contentItem: Item {
                    implicitWidth: googleRow.implicitWidth
                    implicitHeight: googleRow.implicitHeight
                    Row {
                        id: googleRow
                        anchors.centerIn: parent
                        spacing: 10
                        BusyIndicator {
                            visible: view.screen.googleBusy
                            running: visible
                            width: 20
                            height: 20
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Label {
                            visible: !view.screen.googleBusy
                            anchors.verticalCenter: parent.verticalCenter
                            text: "G"
                            color: googleButton.foreground
                            font.family: AppTheme.fontFamily
                            font.pixelSize: 18
                            font.weight: 800
                        }
                        Label {
                            anchors.verticalCenter: parent.verticalCenter
                            text: googleButton.text
                            font: googleButton.font
                            color: googleButton.foreground
                        }
                    }
                }
            }

            TextButton {
                objectName: "modeButton"
                Layout.topMargin: 12
                Layout.alignment: Qt.AlignHCenter
                text: view.screen.modeLinkLabel
                Accessible.name: text
                onClicked: view.screen.toggleMode()
            }

            TextButton {
                objectName: "safetyButton"
                Layout.alignment: Qt.AlignHCenter
                iconName: "shield"
                text: "Gizlilik ve güvenlik"
                Accessible.name: text
                onClicked: view.screen.openSafety()
            }
        }
    }

    Component.onCompleted: emailField.forceActiveFocus()
}
