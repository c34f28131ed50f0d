#pragma once

#include "core/async.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// A holder of one fetched value that stays current by refetching: loading
// until the first answer, then the value; a failed refetch keeps a value
// already shown and only a failure before the first one shows as the
// error. A rebuild starts a new generation, so answers fetched for an
// earlier build are dropped. The first fetch of a build starts after the
// build, never inside it.
template <typename T> class RefetchedHolder : public reg::StateHolder<reg::AsyncValue<T>>
{
public:
    // Fetches now and publishes the outcome; never fails.
    QCoro::Task<void> refresh()
    {
        auto fetching = _fetchAndPublish(m_generation);
        co_await std::move(fetching);
    }
    bool hasValue() const { return this->hasState() && this->state().value.has_value(); }

protected:
    // The fetch of the current build's scope.
    virtual QCoro::Task<T> fetchNow() = 0;
    // Called with every value published.
    virtual void published(const T&) {}

    // To end a build with: cancels what the last build left pending and
    // starts this build's first fetch.
    reg::AsyncValue<T> startLoading(const QString& component)
    {
        ++m_generation;
        m_component = component;
        m_soonTimer.cancel();
        QPointer<RefetchedHolder> self(this);
        const std::uint64_t generation = m_generation;
        m_loadTimer = Timer::singleShot(0, [self, generation]() {
            if (self)
                detach(self->_fetchAndPublish(generation), self->m_component);
        });
        return reg::AsyncValue<T>::loading();
    }
    // To end a build that fetches nothing: cancels what the last build left
    // pending (its answers included) and gives the value at once.
    reg::AsyncValue<T> settle(T value)
    {
        ++m_generation;
        m_loadTimer.cancel();
        m_soonTimer.cancel();
        return reg::AsyncValue<T>::data(std::move(value));
    }
    // (Re)starts the one debounce timer: a burst of calls closer than ms
    // to each other refetches once, ms after the last.
    void refreshSoon(qint64 ms)
    {
        QPointer<RefetchedHolder> self(this);
        m_soonTimer = Timer::singleShot(ms, [self]() {
            if (self)
                detach(self->refresh(), self->m_component);
        });
    }
    void stopTimers()
    {
        m_loadTimer.cancel();
        m_soonTimer.cancel();
    }
    std::uint64_t generation() const { return m_generation; }
    // Publishes a changed copy of the value held; nothing while none is.
    template <typename F> void editValue(F edit)
    {
        if (!hasValue())
            return;
        T next = *this->state().value;
        edit(next);
        published(next);
        this->setState(reg::AsyncValue<T>::data(std::move(next)));
    }

private:
    QCoro::Task<void> _fetchAndPublish(std::uint64_t generation)
    {
        QPointer<RefetchedHolder> self(this);
        std::optional<T> value;
        std::exception_ptr failure;
        try {
            auto fetching = fetchNow();
            value = co_await std::move(fetching);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !self->mounted() || self->m_generation != generation)
            co_return;
        if (value) {
            self->published(*value);
            self->setState(reg::AsyncValue<T>::data(std::move(*value)));
        } else if (!self->hasValue()) {
            self->setState(reg::AsyncValue<T>::failure(failure));
        }
    }

    std::uint64_t m_generation = 0;
    QString m_component;
    Timer m_loadTimer;
    Timer m_soonTimer;
};

} // namespace ombla
