#pragma once
// Renders a view in a real window (Xvfb + OpenGL) inside the themed application frame.

#include <QImage>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlApplicationEngine;
class QQuickWindow;
class QWindow;

// A themed window showing one view with its initial properties; kept open for interaction.
class ViewHarness {
public:
    ViewHarness(const QUrl &view, const QVariantMap &properties, QSize size = {1100, 760});
    ~ViewHarness();

    bool ok() const { return m_window != nullptr; }
    QQuickWindow *window() const { return m_window; }
    // The root item of the loaded view.
    QObject *item() const;
    // Waits for pending bindings, animations (up to `settleMs`) and image loads, then grabs.
    QImage grab(int settleMs = 350);

private:
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_window = nullptr;
};

// Gives `window` the keyboard focus and waits for it. Without a window manager the X server
// ignores a focus request stamped older than the last focus change, so the request is repeated.
bool activateWindow(QWindow *window);

// Saves `image` as `<dir>/<name>.png`, creating the folder; returns the path.
QString savePng(const QImage &image, const QString &dir, const QString &name);
