#pragma once

#include "core/scheduler.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace ombla {

// A stream of values for any number of listeners, delivered after the
// current piece of work (through the Scheduler), in the order they were
// added. A listener gets the values added while it was subscribed; values
// added while nobody listens are lost. After close() nothing more is sent.
template <typename T> class Broadcast
{
    struct State
    {
        bool closed = false;
        std::uint64_t next = 1;
        std::vector<std::pair<std::uint64_t, std::function<void(const T&)>>> listeners;
    };

public:
    Broadcast() = default;
    Broadcast(const Broadcast&) = delete;
    Broadcast& operator=(const Broadcast&) = delete;
    ~Broadcast() { close(); }

    // Ends the listening when it dies or is reset; movable.
    class Subscription
    {
    public:
        Subscription() = default;
        Subscription(std::weak_ptr<State> state, std::uint64_t id)
            : m_state(std::move(state)), m_id(id)
        {}
        Subscription(Subscription&& o) noexcept { *this = std::move(o); }
        Subscription& operator=(Subscription&& o) noexcept
        {
            if (this != &o) {
                reset();
                m_state = std::move(o.m_state);
                m_id = std::exchange(o.m_id, 0);
            }
            return *this;
        }
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        ~Subscription() { reset(); }

        void reset()
        {
            if (auto s = m_state.lock()) {
                std::erase_if(s->listeners, [this](const auto& l) { return l.first == m_id; });
            }
            m_state.reset();
            m_id = 0;
        }
        bool active() const
        {
            auto s = m_state.lock();
            return s && !s->closed && m_id != 0;
        }

    private:
        std::weak_ptr<State> m_state;
        std::uint64_t m_id = 0;
    };

    [[nodiscard]] Subscription listen(std::function<void(const T&)> fn)
    {
        if (m_state->closed)
            return {};
        const auto id = m_state->next++;
        m_state->listeners.emplace_back(id, std::move(fn));
        return Subscription(m_state, id);
    }

    void add(T value)
    {
        if (m_state->closed || m_state->listeners.empty())
            return;
        std::vector<std::uint64_t> ids;
        for (const auto& l : m_state->listeners)
            ids.push_back(l.first);
        std::weak_ptr<State> weak = m_state;
        Scheduler::instance().singleShot(
            0, [weak, ids = std::move(ids), value = std::move(value)]() {
                for (auto id : ids) {
                    auto s = weak.lock();
                    if (!s || s->closed)
                        return;
                    // Looked up each time: an earlier listener may have left, or
                    // ended another one.
                    auto it = std::find_if(s->listeners.begin(), s->listeners.end(),
                                           [id](const auto& l) { return l.first == id; });
                    if (it == s->listeners.end())
                        continue;
                    auto fn = it->second;
                    fn(value);
                }
            });
    }

    void close()
    {
        m_state->closed = true;
        m_state->listeners.clear();
    }
    bool isClosed() const { return m_state->closed; }
    std::size_t listenerCount() const { return m_state->listeners.size(); }

private:
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

} // namespace ombla
