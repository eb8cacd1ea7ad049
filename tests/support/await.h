#pragma once
// Runs the event loop until a task ends and hands back its result or rethrows its exception.
// (QCoro::waitFor never returns when the awaited task throws.)

#include <QCoro/QCoroTask>

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <optional>
#include <stdexcept>

namespace test {

struct AwaitState {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
};

template <typename T> QCoro::Task<> runInto(QCoro::Task<T> task, AwaitState *state, std::optional<T> *out)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

inline QCoro::Task<> runVoid(QCoro::Task<> task, AwaitState *state)
{
    try {
        co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

inline void finish(AwaitState &state, int timeoutMs)
{
    if (!state.done) {
        QTimer::singleShot(timeoutMs, &state.loop, &QEventLoop::quit);
        state.loop.exec();
    }
    if (!state.done) throw std::runtime_error("task did not finish in time");
    if (state.error) std::rethrow_exception(state.error);
}

template <typename T> T await(QCoro::Task<T> task, int timeoutMs = 60000)
{
    AwaitState state;
    std::optional<T> out;
    runInto(std::move(task), &state, &out);
    finish(state, timeoutMs);
    return std::move(*out);
}

inline void await(QCoro::Task<> task, int timeoutMs = 60000)
{
    AwaitState state;
    runVoid(std::move(task), &state);
    finish(state, timeoutMs);
}

} // namespace test
