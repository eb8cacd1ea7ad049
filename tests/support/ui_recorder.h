#pragma once
// A Ui that records what screens ask for and answers from a script, for tests.

#include "core/ui.h"

#include <QQueue>

class UiRecorder : public Ui {
    Q_OBJECT
public:
    using Ui::Ui;

    struct Pushed {
        QPointer<QObject> screen;
        QString className;
    };

    QList<Pushed> pushed;
    QStringList poppedResults;
    QList<DialogSpec> dialogs;
    QStringList notices;
    QList<Pushed> sheets;

    // Answers handed to the next dialogs in order; an empty string means "dismissed".
    QQueue<QString> dialogAnswers;
    // When true, pushes and sheets resolve at once with an empty result; otherwise they stay
    // open until finishTop()/finishSheet().
    bool resolveImmediately = false;

    QCoro::Task<QVariant> push(QObject *screen) override;
    void pop(const QVariant &result = {}) override;
    QCoro::Task<QString> ask(DialogSpec dialog) override;
    QCoro::Task<QVariant> sheet(QObject *sheet) override;
    void closeSheet(const QVariant &result = {}) override;
    void notice(const QString &text) override;

    // Ends the topmost pushed screen with `result`.
    void finishTop(const QVariant &result = {});
    void finishSheet(const QVariant &result = {});

private:
    QList<int> m_pushIds;
    QList<int> m_sheetIds;
};
