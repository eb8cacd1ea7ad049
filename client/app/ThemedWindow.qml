import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Tolami

// A window drawn in the application frame's theme ("system" drawn as "bordo", "gece" dark).
// AppTheme fades its colours over 200 ms when the theme changes, so every binding below follows.
ApplicationWindow {
    id: window

    Material.theme: AppTheme.dark ? Material.Dark : Material.Light
    Material.primary: AppTheme.scheme.primary
    Material.accent: AppTheme.scheme.primary
    Material.background: AppTheme.background
    Material.foreground: AppInk.text
    color: AppTheme.background

    // Labels are shown as written: Material's upper-casing breaks Turkish ("Giriş" never "GIRIŞ").
    font.family: AppTheme.fontFamily
    font.capitalization: Font.MixedCase

    palette.window: AppTheme.background
    palette.windowText: AppInk.text
    palette.base: AppTheme.palette.field
    palette.text: AppInk.text
    palette.button: AppTheme.scheme.primary
    palette.buttonText: "#ffffff"
    palette.highlight: AppTheme.scheme.primary
    palette.highlightedText: "#ffffff"
    palette.placeholderText: AppInk.subtle
}
