import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Tolami

// Every shared element in its states.
Item {
    id: root

    component Caption: Text {
        color: AppInk.subtle
        font.family: AppTheme.fontFamily
        font.pixelSize: 11
    }

    Row {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 32

        // Column 1
        Column {
            width: 500
            spacing: 14

            NuvexLogo {}
            ScreenHeader {
                width: parent.width
                title: "Keşfet"
                subtitle: "Bugün kiminle tanışacaksın?"
                trailing: ToolButton {
                    contentItem: AppIcon { name: "tune"; size: 22; color: AppTheme.burgundy }
                }
            }
            SectionTitle { width: parent.width; title: "Sana özel topluluklar"; actionLabel: "Tümünü gör" }
            SectionTitle { width: parent.width; title: "Profil görünürlüğü" }
            SectionTitle { width: parent.width; title: "Hesap ve güvenlik"; actionLabel: "Düzenle"; action: () => {} }

            Caption { text: "PrimaryButton: enabled, icon, disabled (waiting label)" }
            PrimaryButton { width: parent.width; label: "Giriş yap"; action: () => {} }
            PrimaryButton { width: parent.width; label: "Öneri getir"; icon: "sparkle"; action: () => {} }
            PrimaryButton { width: parent.width; label: "Lütfen bekle…" }
            Caption { text: "SecondaryButton: enabled, disabled" }
            SecondaryButton { label: "Buz kırıcı önerileri"; icon: "waving_hand"; action: () => {} }
            SecondaryButton { label: "Buz kırıcı önerileri"; icon: "waving_hand" }

            Caption { text: "SectionLabel" }
            Row {
                spacing: 24
                SectionLabel { icon: "social_distance"; label: "Mesafe" }
                SectionLabel { icon: "globe"; label: "Konum" }
                SectionLabel { icon: "tune"; label: "İlgi alanları" }
            }
        }

        // Column 2
        Column {
            width: 520
            spacing: 14

            Caption { text: "AvatarCircle: picture + online, initial, dotted i, emoji, empty name" }
            Row {
                spacing: 16
                AvatarCircle { size: 76; online: true; displayName: "Ayşe"; avatarUrl: "/media/ayse.png" }
                AvatarCircle { size: 76; online: true; displayName: "öykü" }
                AvatarCircle { size: 56; displayName: "ilker" }
                AvatarCircle { size: 56; displayName: "👋🏽 Selam" }
                AvatarCircle { size: 56; displayName: "" }
                AvatarCircle { size: 40; online: true; displayName: "Şule" }
                AvatarCircle { size: 40; displayName: "Broken"; avatarUrl: "/media/none.png" }
            }

            Caption { text: "TagPill: highlighted, plain" }
            Flow {
                width: parent.width
                spacing: 8
                TagPill { icon: "verified_user"; label: "Topluluk onaylı"; highlighted: true }
                TagPill { icon: "event"; label: "3 ortak etkinlik"; highlighted: true }
                TagPill { icon: "favorite"; label: "Müzik"; highlighted: true }
                TagPill { icon: "location"; label: "İstanbul"; highlighted: false }
                TagPill { label: "Doğa yürüyüşü" }
                TagPill { label: "Kitaplar" }
            }

            Caption { text: "SettingsTile" }
            AppCard {
                width: parent.width
                implicitHeight: tiles.implicitHeight + 2 * padding
                padding: 4
                Column {
                    id: tiles
                    width: parent.width
                    SettingsTile { width: parent.width; icon: "shield"; title: "Güvenlik merkezi"; subtitle: "Engelleme, bildirim ve doğrulama"; action: () => {} }
                    SettingsTile { width: parent.width; icon: "lock"; title: "Gizlilik ayarları"; subtitle: "Verilerin ve görünürlük tercihlerin"; action: () => {} }
                    SettingsTile { width: parent.width; icon: "help"; title: "Yardım ve destek"; subtitle: "Taleplerin ve yanıtları"; action: () => {} }
                }
            }

            Caption { text: "EmptyState" }
            EmptyState {
                width: parent.width
                icon: "favorite_outline"
                title: "Henüz eşleşme yok"
                message: "Keşfette beğendiğin kişiler seni de beğenince burada görünür."
            }
        }
    }
}
