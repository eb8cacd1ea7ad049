/*
 * Records what screens ask of the Ui and answers from a script. push and sheet each take a request
 * id from newRequest, keep it on their own stack and return wait() on it; finishTop and
 * finishSheet resolve the newest id with a result. ask never waits: it takes the next
 * dialogAnswers entry.
 */
#include "ui_recorder.h"

QCoro::Task<QVariant> UiRecorder::push(QObject *screen)
{
    pushed.append({screen, QString::fromLatin1(screen->metaObject()->className())});
    screen->setParent(this);
    int id = 0;
    auto r = newRequest(&id);
    m_pushIds.append(id);
    // With resolveImmediately the id is resolved and removed before wait() is called, so the
    // caller gets an empty result and a later pop finds nothing to end.
    if (resolveImmediately) resolve(m_pushIds.takeLast(), {});
    return wait(r);
}

void UiRecorder::pop(const QVariant &result) { finishTop(result); }

void UiRecorder::finishTop(const QVariant &result)
{
    // With no open push the call does nothing, and the result is not added to poppedResults.
    if (m_pushIds.isEmpty()) return;
    poppedResults.append(result.toString());
    resolve(m_pushIds.takeLast(), result);
}

QCoro::Task<QString> UiRecorder::ask(DialogSpec dialog)
{
    dialogs.append(dialog);
    co_return dialogAnswers.isEmpty() ? QString() : dialogAnswers.dequeue();
}

QCoro::Task<QVariant> UiRecorder::sheet(QObject *sheet)
{
    sheets.append({sheet, QString::fromLatin1(sheet->metaObject()->className())});
    sheet->setParent(this);
    int id = 0;
    auto r = newRequest(&id);
    m_sheetIds.append(id);
    if (resolveImmediately) resolve(m_sheetIds.takeLast(), {});
    return wait(r);
}

void UiRecorder::closeSheet(const QVariant &result) { finishSheet(result); }

void UiRecorder::finishSheet(const QVariant &result)
{
    if (m_sheetIds.isEmpty()) return;
    resolve(m_sheetIds.takeLast(), result);
}

void UiRecorder::notice(const QString &text)
{
    notices.append(text);
    Ui::notice(text);
}
