import QtQuick
import Tolami

// The ad place above the bottom navigation bar. The desktop program shows no ads, so the
// banner is empty and takes no space, and its outer spacing is not drawn either: the bar sits
// directly on the bottom edge.
Item {
    id: banner

    required property AdsService ads
    // Space above the ad, kept for a platform that shows one.
    property real topGap: 0

    implicitWidth: 0
    implicitHeight: 0
    visible: false

    AdBannerHook {
        ads: banner.ads
    }
}
