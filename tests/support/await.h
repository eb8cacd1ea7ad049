#pragma once
// Runs the event loop until a task ends and hands back its result or rethrows its exception.
// (QCoro::waitFor never returns when the awaited task throws.)

#include <QCoro/QCoroTask>

#include <QEventLoop>
#include <QTimer>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace test {

// Shared with the awaiting coroutine: when the wait times out, the task may still end later
// (say, when the test's objects are torn down) and must find its state alive.
struct AwaitState {
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
};

template <typename T> struct ValueState : AwaitState {
    std::optional<T> out;
};

template <typename T> QCoro::Task<> runInto(QCoro::Task<T> task, std::shared_ptr<ValueState<T>> state)
{
    try {
        state->out.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->done = true;
    state->loop.quit();
}

inline QCoro::Task<> runVoid(QCoro::Task<> task, std::shared_ptr<AwaitState> state)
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
    auto state = std::make_shared<ValueState<T>>();
    runInto(std::move(task), state);
    finish(*state, timeoutMs);
    return std::move(*state->out);
}

inline void await(QCoro::Task<> task, int timeoutMs = 60000)
{
    auto state = std::make_shared<AwaitState>();
    runVoid(std::move(task), state);
    finish(*state, timeoutMs);
}

} // namespace test
