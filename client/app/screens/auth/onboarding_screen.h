#pragma once
// Three pages that introduce the service before the first sign-in.

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariantMap>

#include <functional>

class OnboardingScreen : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by the entry flow")
    Q_PROPERTY(int page READ page NOTIFY pageChanged)
    Q_PROPERTY(int pageCount READ pageCount CONSTANT)
    Q_PROPERTY(QString picture READ picture NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QString text READ text NOTIFY pageChanged)
    Q_PROPERTY(QString buttonLabel READ buttonLabel NOTIFY pageChanged)

public:
    using Action = std::function<void()>;

    static constexpr int pageCount() { return 3; }
    static constexpr int crossFadeMs = 250;

    explicit OnboardingScreen(Action done, QObject *parent = nullptr);

    int page() const { return m_page; }
    // The icon of the page's picture, by meaning.
    QString picture() const;
    QString title() const;
    QString text() const;
    QString buttonLabel() const;
    // Every page stays drawn so that a change of page can cross-fade.
    Q_INVOKABLE static QString pictureAt(int index);
    Q_INVOKABLE static QString titleAt(int index);
    Q_INVOKABLE static QString textAt(int index);

    // The primary button: the next page, or done on the last one.
    Q_INVOKABLE void next();
    // "Zaten hesabım var": done at once, from any page.
    Q_INVOKABLE void skip();
    // Sizes of the picture tile and the gaps above the page, between picture and title and below
    // the page: tighter in a landscape window (wider than tall).
    Q_INVOKABLE static QVariantMap spacingFor(double width, double height);

Q_SIGNALS:
    void pageChanged();

private:
    void finish();

    Action m_done;
    int m_page = 0;
};
