#pragma once

#include <QString>

#include <exception>
#include <optional>
#include <stdexcept>

namespace ombla::reg {

QString describeException(const std::exception_ptr& e);

// The state of an asynchronous entry. The last value is kept across reloads
// and failures, so a screen can keep showing it under a spinner or an error.
template<typename T>
struct AsyncValue
{
    enum class State { Loading, Data, Error };

    State state = State::Loading;
    std::optional<T> value;
    std::exception_ptr error;

    static AsyncValue loading(std::optional<T> previous = std::nullopt)
    {
        return AsyncValue{State::Loading, std::move(previous), nullptr};
    }
    static AsyncValue data(T v) { return AsyncValue{State::Data, std::move(v), nullptr}; }
    static AsyncValue failure(std::exception_ptr e, std::optional<T> previous = std::nullopt)
    {
        return AsyncValue{State::Error, std::move(previous), std::move(e)};
    }

    bool isLoading() const { return state == State::Loading; }
    bool hasError() const { return state == State::Error; }
    bool hasValue() const { return value.has_value(); }
    QString errorText() const { return error ? describeException(error) : QString(); }
    // The value, or the failure rethrown, or a logic error while loading.
    const T& requireValue() const
    {
        if (state == State::Error && error)
            std::rethrow_exception(error);
        if (!value)
            throw std::logic_error("value not loaded yet");
        return *value;
    }
};

} // namespace ombla::reg
