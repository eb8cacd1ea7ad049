import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// The styled controls of the theme: app bar, buttons, text fields, card, chips, slider,
// navigation bar, and the icons by meaning.
Item {
    id: root

    AppBar {
        id: bar
        width: parent.width
        title: "Ayarlar"
        showBack: true
        ToolButton { contentItem: AppIcon { name: "more"; size: 22; color: AppTheme.appBar.foreground } }
    }

    GridLayout {
        anchors.top: bar.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.margins: 24
        columns: 2
        columnSpacing: 32
        rowSpacing: 16

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.preferredWidth: 480
            spacing: 14
            Row {
                spacing: 12
                FilledButton { text: "Kaydet" }
                FilledButton { text: "Kaydet"; enabled: false }
            }
            Row {
                spacing: 12
                OutlinedButton { text: "Fotoğraf ekle"; iconName: "add_photo" }
                TextButton { text: "Şifremi unuttum" }
                TextButton { text: "Gizlilik ve güvenlik"; iconName: "shield" }
            }
            AppTextField { Layout.fillWidth: true; label: "E-posta" }
            AppTextField { Layout.fillWidth: true; label: "Görünen ad"; text: "Ayşe Yılmaz" }
            AppTextField { objectName: "focusedField"; Layout.fillWidth: true; label: "Şehir (boşsa tüm şehirler)"; leadingIcon: "location"; hint: "İstanbul" }
            AppTextField { Layout.fillWidth: true; label: "İlçe (opsiyonel)"; leadingIcon: "map"; enabled: false }
            Text { text: "Mesafe: 25 km"; color: AppInk.text; font.family: AppTheme.fontFamily; font.pixelSize: 14 }
            AppSlider { Layout.fillWidth: true; from: 1; to: 100; stepSize: 4.95; value: 25 }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop
            Layout.fillWidth: true
            spacing: 14
            AppCard {
                Layout.fillWidth: true
                implicitHeight: 120
                Column {
                    spacing: 6
                    Text { text: "Kültür & Sanat"; color: AppInk.text; font.family: AppTheme.fontFamily; font.pixelSize: 16; font.weight: 700 }
                    Text { text: "Sohbetlerin"; color: AppInk.subtle; font.family: AppTheme.fontFamily; font.pixelSize: 13 }
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                AppChip { text: "Müzik"; selected: true }
                AppChip { text: "Doğa"; iconName: "hiking" }
                AppChip { text: "Kitap" }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 10
                Repeater {
                    model: ["sparkle", "waving_hand", "chevron_right", "explore", "groups", "map", "favorite",
                            "chat_bubble", "person", "shield", "lock", "help", "tune", "social_distance", "globe",
                            "verified_user", "event", "phone", "videocam", "send", "mic", "call_end", "camera",
                            "settings", "notifications", "logout", "key", "folder", "gavel", "privacy"]
                    delegate: AppIcon {
                        required property string modelData
                        name: modelData
                        size: 24
                        color: AppTheme.burgundy
                    }
                }
            }
        }
    }

    NavigationBar {
        anchors.bottom: parent.bottom
        width: parent.width
        currentIndex: 1
        model: [
            { label: "Topluluk", icon: "groups_outline", selectedIcon: "groups" },
            { label: "Keşfet", icon: "explore_outline", selectedIcon: "explore" },
            { label: "Harita", icon: "map_outline", selectedIcon: "map" },
            { label: "Eşleşmeler", icon: "favorite_outline", selectedIcon: "favorite" },
            { label: "Mesajlar", icon: "chat_bubble_outline", selectedIcon: "chat_bubble" },
            { label: "Profil", icon: "person_outline", selectedIcon: "person" }
        ]
    }
}
