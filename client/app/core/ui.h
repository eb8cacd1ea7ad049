#pragma once
// Navigation, dialogs, bottom sheets and notices. Screens ask for them here and await the
// outcome; the root view hosts them. Tests substitute a recorder (UiRecorder).

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <QCoro/QCoroTask>

#include <memory>

// A question with buttons. The answer is the key of the pressed button, or empty when the
// dialog was dismissed (Escape, a click outside).
struct DialogSpec {
    Q_GADGET
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(QStringList keys MEMBER keys)
    Q_PROPERTY(QStringList labels MEMBER labels)
    Q_PROPERTY(bool dismissible MEMBER dismissible)
public:
    QString title;
    QString text;
    QStringList keys;   // in display order
    QStringList labels; // same length as keys
    // Whether a click beside the dialog closes it; Escape always does, with no answer.
    bool dismissible = true;
};

class Ui : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")
    Q_PROPERTY(QString notice READ currentNotice NOTIFY noticeChanged)
    Q_PROPERTY(double noticeProgress READ noticeProgress NOTIFY noticeChanged)
    Q_PROPERTY(int depth READ depth NOTIFY depthChanged)

public:
    static constexpr int noticeMs = 4000;

    explicit Ui(QObject *parent = nullptr);
    ~Ui() override;

    // Shows `screen` above the current one (its view is "<ClassName>View.qml"); resolves with the
    // value the screen closes with. The Ui takes ownership of the screen and deletes it when closed.
    virtual QCoro::Task<QVariant> push(QObject *screen);
    // Closes the topmost pushed screen with `result`.
    Q_INVOKABLE virtual void pop(const QVariant &result = {});
    // Asks a question; resolves with the key of the button pressed, or empty when dismissed.
    virtual QCoro::Task<QString> ask(DialogSpec dialog);
    // Raises a bottom sheet for `sheet` (its view is "<ClassName>View.qml"); resolves when it closes.
    virtual QCoro::Task<QVariant> sheet(QObject *sheet);
    Q_INVOKABLE virtual void closeSheet(const QVariant &result = {});
    // A transient notice at the bottom of the window for four seconds.
    Q_INVOKABLE virtual void notice(const QString &text);
    // A notice that stays while a long task runs; `progress` in 0..1, or < 0 when unknown.
    virtual void progressNotice(const QString &text, double progress);
    virtual void clearNotice();

    QString currentNotice() const { return m_notice; }
    double noticeProgress() const { return m_noticeProgress; }
    int depth() const { return int(m_stack.size()); }
    const QTimer &noticeTimer() const { return m_noticeTimer; }

    // Finds the view of a screen object by its class name; empty when no view exists.
    Q_INVOKABLE static QUrl viewFor(QObject *screen);
    Q_INVOKABLE static QUrl viewNamed(const QString &name);

    // Called by the host view with the item that shows a pushed screen or sheet; the screen is
    // released only once that item is gone.
    Q_INVOKABLE void attachView(int requestId, QObject *view);

    // Called by the host view when a request it showed has ended.
    Q_INVOKABLE void resolve(int requestId, const QVariant &result);

Q_SIGNALS:
    void pushRequested(int requestId, QObject *screen, const QUrl &view);
    void popRequested();
    void dialogRequested(int requestId, const DialogSpec &dialog);
    void sheetRequested(int requestId, QObject *sheet, const QUrl &view);
    void closeSheetRequested(const QVariant &result);
    void noticeChanged();
    void depthChanged();

public:
    struct Request;

protected:
    std::shared_ptr<Request> newRequest(int *id);
    QCoro::Task<QVariant> wait(std::shared_ptr<Request> r);

private:
    int m_nextId = 1;
    QHash<int, std::shared_ptr<Request>> m_requests;
    QList<int> m_stack;
    QString m_notice;
    double m_noticeProgress = -1;
    QTimer m_noticeTimer;
};
