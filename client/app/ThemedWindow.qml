import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolami

// A window drawn in the application frame's theme ("system" drawn as "bordo", "gece" dark).
ApplicationWindow {
    id: window

    Material.theme: ThemeController.dark ? Material.Dark : Material.Light
}
