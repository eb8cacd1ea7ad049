#pragma once
// The views and states that scripts/screens renders. Each area registers its own in a file of
// this folder:
//
//   static const ScreenRegistration chat{{
//       .name = u"chat-empty"_s,
//       .view = QUrl(u"qrc:/qt/qml/Tolami/app/screens/messages/ChatScreenView.qml"_s),
//       .properties = [] { return QVariantMap{{u"screen"_s, ...}}; },
//   }};

#include <QList>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>

struct ScreenState {
    QString name = {};                            // file name stem: <name>-<theme>.png
    QUrl view = {};                               // the view loaded in the themed frame
    std::function<QVariantMap()> properties = {}; // its initial properties (built per theme)
    QSize size{1100, 760};
    std::function<void(QObject *view)> prepare = {}; // runs after loading, before the picture
    int settleMs = 400;
};

class ScreenRegistry {
public:
    static ScreenRegistry &instance();
    void add(ScreenState state) { m_states.append(std::move(state)); }
    const QList<ScreenState> &states() const { return m_states; }

private:
    QList<ScreenState> m_states;
};

struct ScreenRegistration {
    explicit ScreenRegistration(ScreenState state) { ScreenRegistry::instance().add(std::move(state)); }
};
