#pragma once

#include "registry/async_value.h"
#include "registry/node.h"

#include "core/json.h"

#include <QPointer>
#include <QThread>
#include <QVariant>

#include <concepts>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla::reg {

// Registry misuse (a cycle, publishing from a build, a call off the GUI
// thread) is a programming error; it stops the program in every build type.
[[noreturn]] void fatal(const char* what, const QString& entry);

class Registry;
class Ref;
class HolderBase;

template <typename P>
concept Descriptor = requires(const P& p, Registry& r)
{
    typename P::Value;
    typename P::Node;
    {
        p.key()
        } -> std::same_as<EntryKey>;
    p.create(r);
};

template <typename P>
concept HolderDescriptor = Descriptor<P> && requires
{
    typename P::Holder;
};

// ---- Ref -------------------------------------------------------------------

// What a build (or a holder) uses to reach other entries. A small handle:
// it stays valid in an asynchronous build after co_await, and knows when
// the build it belongs to was superseded or disposed.
class Ref
{
public:
    Ref() = default;
    Ref(std::weak_ptr<NodeBase> node, std::uint64_t generation, Registry* registry)
        : m_node(std::move(node)), m_generation(generation), m_registry(registry)
    {}

    Registry& registry() const;
    // The build this ref belongs to is still the entry's current one.
    bool mounted() const;

    // Reads p and rebuilds this entry whenever p changes.
    template <Descriptor P> typename P::Value watch(const P& p);
    // The same, but a change of p also drops this entry's last value while
    // it loads again: for what is shown per source, such as one account's
    // catalog, where a value of the source before is not to be shown.
    template <Descriptor P> typename P::Value watchAnew(const P& p);
    // Reads the part sel(p) of p; rebuilds only when that part changes.
    template <Descriptor P, typename F>
    auto watch(const P& p, F sel)
        -> std::decay_t<std::invoke_result_t<F, const typename P::Value&>>;
    // Reads p once, without depending on it.
    template <Descriptor P> typename P::Value read(const P& p);
    template <HolderDescriptor P> typename P::Holder& holder(const P& p);
    // Calls fn(previous, next) on each change of p until this build is
    // disposed; with fireImmediately also once now with no previous.
    template <Descriptor P, typename F> void listen(const P& p, F fn, bool fireImmediately = false);
    // Runs fn when this build is disposed (before a rebuild or at teardown).
    void onDispose(std::function<void()> fn);
    // Marks this entry for a rebuild on its next read.
    void invalidateSelf();
    // Watches an asynchronous entry and waits for its value.
    template <typename P>
    requires requires { typename P::Data; }
    QCoro::Task<typename P::Data> watchFuture(const P& p);

private:
    template <Descriptor P> typename P::Value watchEdge(const P& p, bool dropsValue);
    NodeBase* self() const;
    std::weak_ptr<NodeBase> m_node;
    std::uint64_t m_generation = 0;
    Registry* m_registry = nullptr;
};

// ---- descriptors ----------------------------------------------------------

// Every descriptor registers its name so views can look entries up by the
// `...Provider` name.
class ProviderBase
{
public:
    ProviderBase(const char* name, Lifetime lifetime);
    virtual ~ProviderBase() = default;
    ProviderBase(const ProviderBase&) = delete;
    ProviderBase& operator=(const ProviderBase&) = delete;

    const char* name() const { return m_name; }
    Lifetime lifetime() const { return m_lifetime; }
    // The entry for a view: arg is ignored unless this is a family.
    virtual std::shared_ptr<NodeBase> qmlNode(Registry& registry, const QVariant& arg) const = 0;

    static const ProviderBase* byName(const QString& name);

    // Makes the typed node of a single entry (families make theirs through
    // FamilyBase). Callers reach it through this base, never through the
    // typed descriptor: a typed call would make every source that reads an
    // entry compile its node, its build and its view bridge again, where
    // this way only the source that defines the descriptor (and so emits
    // its virtual table) does. Descriptors are defined in one source each
    // and declared `extern` in their headers for the same reason.
    virtual std::shared_ptr<NodeBase> makeNode(Registry& registry) const;

private:
    const char* m_name;
    Lifetime m_lifetime;
};

template <typename T> QString familyKey(const T& arg)
{
    if constexpr (std::is_integral_v<T>)
        return QString::number(arg);
    else if constexpr (std::is_convertible_v<T, QString>)
        return QString(arg);
    else
        return arg.familyKey();
}

template <typename T> T familyArgFromVariant(const QVariant& v)
{
    if constexpr (std::is_integral_v<T>)
        return static_cast<T>(v.toLongLong());
    else if constexpr (std::is_same_v<T, QString>)
        return v.toString();
    else
        return qvariant_cast<T>(v);
}

// ---- typed nodes ---------------------------------------------------------

template <typename V> QVariant toQml(const V& value)
{
    if constexpr (std::is_same_v<V, Json>)
        return json::toVariant(value);
    else if constexpr (std::is_pointer_v<V> && std::is_base_of_v<QObject, std::remove_pointer_t<V>>)
        return QVariant::fromValue(static_cast<QObject*>(value));
    else if constexpr (requires { value.toVariant(); })
        return value.toVariant();
    else if constexpr (requires {
                           value.has_value();
                           *value;
                       })
        return value.has_value() ? toQml(*value) : QVariant();
    else if constexpr (std::is_copy_constructible_v<V>)
        return QVariant::fromValue(value);
    else
        return {};
}

template <typename V> class TypedNode : public NodeBase
{
public:
    using NodeBase::NodeBase;
    // The current value; the caller made the node fresh and checked errors.
    virtual const V& current() const = 0;
    virtual bool hasCurrent() const = 0;
};

template <typename T> class ValueNode final : public TypedNode<T>
{
public:
    using Builder = std::function<T(Ref&)>;
    ValueNode(Registry& r, EntryKey k, QString n, Lifetime l, Builder b)
        : TypedNode<T>(r, std::move(k), std::move(n), l), m_builder(std::move(b))
    {}
    void setFixed(T value)
    {
        m_value = std::move(value);
        this->m_overriddenValue = true;
    }
    const T& current() const override { return *m_value; }
    bool hasCurrent() const override { return m_value.has_value(); }
    QVariant qmlValue() const override { return m_value ? toQml(*m_value) : QVariant(); }

protected:
    bool runBuild() override;
    void clearValue() override { m_value.reset(); }

private:
    Builder m_builder;
    std::optional<T> m_value;
};

// Base of every state holder: a QObject so views can call its invokable
// actions through EntryWatch.holder.
class HolderBase : public QObject
{
    Q_OBJECT
public:
    HolderBase();
    ~HolderBase() override;

protected:
    // A reference for reading other entries from the holder's methods.
    Ref ref() const;
    // True while the entry lives; coroutine members check it after co_await.
    bool mounted() const;

private:
    template <typename H> friend class StateNode;
    template <typename S> friend class StateHolder;
    NodeBase* m_node = nullptr;
    std::weak_ptr<bool> m_alive;
};

// A state holder: build() gives the first state (and runs again, on the
// same object, when a watched entry changes); methods publish new states.
template <typename S> class StateHolder : public HolderBase
{
public:
    using State = S;
    virtual S build(Ref& ref) = 0;
    const S& state() const { return m_state.value(); }
    bool hasState() const { return m_state.has_value(); }

protected:
    // Always notifies, even when next equals the current state; holders
    // that must stay quiet on repeats compare before calling.
    void setState(S next);

private:
    template <typename H> friend class StateNode;
    std::optional<S> m_state;
};

template <typename H> class StateNode final : public TypedNode<typename H::State>
{
public:
    using S = typename H::State;
    StateNode(Registry& r, EntryKey k, QString n, Lifetime l, std::unique_ptr<H> holder)
        : TypedNode<S>(r, std::move(k), std::move(n), l), m_holder(std::move(holder))
    {
        m_holder->m_node = this;
        m_holder->m_alive = this->m_alive;
    }
    ~StateNode() override { m_holder.reset(); }
    void setFixed(S value)
    {
        m_holder->m_state = std::move(value);
        this->m_overriddenValue = true;
    }
    H& holder() const { return *m_holder; }
    const S& current() const override { return *m_holder->m_state; }
    bool hasCurrent() const override { return m_holder->m_state.has_value(); }
    QVariant qmlValue() const override
    {
        return m_holder->m_state ? toQml(*m_holder->m_state) : QVariant();
    }
    QObject* qmlHolder() const override { return m_holder.get(); }

protected:
    bool runBuild() override;

private:
    std::unique_ptr<H> m_holder;
};

template <typename T> class AsyncNode final : public TypedNode<AsyncValue<T>>
{
public:
    using Builder = std::function<QCoro::Task<T>(Ref)>;
    AsyncNode(Registry& r, EntryKey k, QString n, Lifetime l, Builder b)
        : TypedNode<AsyncValue<T>>(r, std::move(k), std::move(n), l), m_builder(std::move(b))
    {}
    void setFixed(AsyncValue<T> value)
    {
        m_value = std::move(value);
        this->m_overriddenValue = true;
    }
    const AsyncValue<T>& current() const override { return m_value; }
    bool hasCurrent() const override { return true; }
    QVariant qmlValue() const override
    {
        return m_value.value ? toQml(*m_value.value) : QVariant();
    }
    bool qmlLoading() const override { return m_value.isLoading(); }
    bool qmlHasValue() const override { return m_value.hasValue(); }
    QString qmlError() const override
    {
        return m_value.hasError() ? m_value.errorText() : this->errorText();
    }
    std::exception_ptr qmlFailure() const override
    {
        return m_value.hasError() ? m_value.error : this->error();
    }

protected:
    bool runBuild() override;
    void clearValue() override { m_value = AsyncValue<T>::loading(); }

private:
    static QCoro::Task<void> await(QCoro::Task<T> task, std::weak_ptr<NodeBase> self,
                                   std::uint64_t generation);
    Builder m_builder;
    AsyncValue<T> m_value;
};

// Descriptor of a value entry: built from what it watches.
template <typename T> class ValueProvider final : public ProviderBase
{
public:
    using Value = T;
    using Node = ValueNode<T>;
    using Builder = std::function<T(Ref&)>;
    ValueProvider(const char* name, Builder build, Lifetime l = Lifetime::KeepAlive)
        : ProviderBase(name, l), m_build(std::move(build))
    {}
    EntryKey key() const { return {this, {}}; }
    std::shared_ptr<NodeBase> create(Registry& r) const
    {
        return static_cast<const ProviderBase&>(*this).makeNode(r);
    }
    std::shared_ptr<NodeBase> qmlNode(Registry& r, const QVariant&) const override;
    std::shared_ptr<NodeBase> makeNode(Registry& r) const override
    {
        return std::make_shared<Node>(r, key(), name(), lifetime(), m_build);
    }

private:
    Builder m_build;
};

// Descriptor of a state entry with holder class H (default-constructed).
template <typename H> class StateProvider final : public ProviderBase
{
public:
    using Value = typename H::State;
    using Node = StateNode<H>;
    using Holder = H;
    explicit StateProvider(const char* name, Lifetime l = Lifetime::KeepAlive)
        : ProviderBase(name, l)
    {}
    EntryKey key() const { return {this, {}}; }
    std::shared_ptr<NodeBase> create(Registry& r) const
    {
        return static_cast<const ProviderBase&>(*this).makeNode(r);
    }
    std::shared_ptr<NodeBase> qmlNode(Registry& r, const QVariant&) const override;
    std::shared_ptr<NodeBase> makeNode(Registry& r) const override
    {
        return std::make_shared<Node>(r, key(), name(), lifetime(), std::make_unique<H>());
    }
};

// Descriptor of an asynchronous entry: loading, data or error.
template <typename T> class AsyncProvider final : public ProviderBase
{
public:
    using Value = AsyncValue<T>;
    using Data = T;
    using Node = AsyncNode<T>;
    using Builder = std::function<QCoro::Task<T>(Ref)>;
    AsyncProvider(const char* name, Builder build, Lifetime l = Lifetime::KeepAlive)
        : ProviderBase(name, l), m_build(std::move(build))
    {}
    EntryKey key() const { return {this, {}}; }
    std::shared_ptr<NodeBase> create(Registry& r) const
    {
        return static_cast<const ProviderBase&>(*this).makeNode(r);
    }
    std::shared_ptr<NodeBase> qmlNode(Registry& r, const QVariant&) const override;
    std::shared_ptr<NodeBase> makeNode(Registry& r) const override
    {
        return std::make_shared<Node>(r, key(), name(), lifetime(), m_build);
    }

private:
    Builder m_build;
};

// The base of every family for argument type A: members make their node
// through it (see ProviderBase::makeNode).
template <typename A> class FamilyBase : public ProviderBase
{
public:
    using ProviderBase::ProviderBase;
    virtual std::shared_ptr<NodeBase> makeNodeFor(Registry& registry, const A& arg) const = 0;
};

namespace detail {
// A member of an asynchronous family can be awaited like its family's
// single entries: it carries the family's Data type.
template <typename Family> struct FamilyData
{
};
template <typename Family>
requires requires
{
    typename Family::Data;
}
struct FamilyData<Family>
{
    using Data = typename Family::Data;
};
} // namespace detail

// A family member: one entry of a family for one argument. It is a small
// value made by family(arg), used like any descriptor.
template <typename Family> class FamilyMember : public detail::FamilyData<Family>
{
public:
    using Value = typename Family::Value;
    using Node = typename Family::Node;
    using Arg = typename Family::Arg;
    FamilyMember(const Family* family, Arg arg) : m_family(family), m_arg(std::move(arg)) {}
    EntryKey key() const { return {m_family, familyKey(m_arg)}; }
    const char* name() const { return m_family->name(); }
    const Arg& arg() const { return m_arg; }
    const Family& family() const { return *m_family; }
    std::shared_ptr<NodeBase> create(Registry& r) const
    {
        return static_cast<const FamilyBase<Arg>&>(*m_family).makeNodeFor(r, m_arg);
    }

private:
    const Family* m_family;
    Arg m_arg;
};

template <typename T, typename A> class ValueFamily final : public FamilyBase<A>
{
public:
    using Value = T;
    using Arg = A;
    using Node = ValueNode<T>;
    using Builder = std::function<T(Ref&, const A&)>;
    ValueFamily(const char* name, Builder build, Lifetime l = Lifetime::KeepAlive)
        : FamilyBase<A>(name, l), m_build(std::move(build))
    {}
    FamilyMember<ValueFamily> operator()(A arg) const { return {this, std::move(arg)}; }
    std::shared_ptr<NodeBase> qmlNode(Registry& r, const QVariant& arg) const override;
    std::shared_ptr<NodeBase> makeNodeFor(Registry& r, const A& arg) const override
    {
        auto build = m_build;
        return std::make_shared<Node>(r, EntryKey{this, familyKey(arg)}, this->name(),
                                      this->lifetime(),
                                      [build, arg](Ref& ref) { return build(ref, arg); });
    }

private:
    Builder m_build;
};

template <typename T, typename A> class AsyncFamily final : public FamilyBase<A>
{
public:
    using Value = AsyncValue<T>;
    using Data = T;
    using Arg = A;
    using Node = AsyncNode<T>;
    using Builder = std::function<QCoro::Task<T>(Ref, A)>;
    AsyncFamily(const char* name, Builder build, Lifetime l = Lifetime::KeepAlive)
        : FamilyBase<A>(name, l), m_build(std::move(build))
    {}
    FamilyMember<AsyncFamily> operator()(A arg) const { return {this, std::move(arg)}; }
    std::shared_ptr<NodeBase> qmlNode(Registry& r, const QVariant& arg) const override;
    std::shared_ptr<NodeBase> makeNodeFor(Registry& r, const A& arg) const override
    {
        auto build = m_build;
        // The builder is a plain function taking its arguments by value, so
        // nothing captured here has to outlive the coroutine's first suspension.
        return std::make_shared<Node>(r, EntryKey{this, familyKey(arg)}, this->name(),
                                      this->lifetime(),
                                      [build, arg](Ref ref) { return build(std::move(ref), arg); });
    }

private:
    Builder m_build;
};

// A family of state holders; H is constructed from the argument.
template <typename H, typename A> class StateFamily final : public FamilyBase<A>
{
public:
    using Value = typename H::State;
    using Arg = A;
    using Node = StateNode<H>;
    using Holder = H;
    explicit StateFamily(const char* name, Lifetime l = Lifetime::KeepAlive)
        : FamilyBase<A>(name, l)
    {}
    FamilyMember<StateFamily> operator()(A arg) const { return {this, std::move(arg)}; }
    std::shared_ptr<NodeBase> qmlNode(Registry& r, const QVariant& arg) const override;
    std::shared_ptr<NodeBase> makeNodeFor(Registry& r, const A& arg) const override
    {
        return std::make_shared<Node>(r, EntryKey{this, familyKey(arg)}, this->name(),
                                      this->lifetime(), std::make_unique<H>(arg));
    }
};

// ---- subscriptions -------------------------------------------------------

// Ends a listen() when it dies; movable.
class Subscription
{
public:
    Subscription() = default;
    Subscription(std::weak_ptr<NodeBase> node, std::uint64_t id) : m_node(std::move(node)), m_id(id)
    {}
    Subscription(Subscription&& o) noexcept { *this = std::move(o); }
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { reset(); }
    void reset();
    bool active() const { return !m_node.expired() && m_id != 0; }

private:
    std::weak_ptr<NodeBase> m_node;
    std::uint64_t m_id = 0;
};

// ---- overrides -------------------------------------------------------------

// Replaces an entry entirely, for start values and tests. An overridden
// entry's own build never runs.
struct Override
{
    EntryKey key;
    bool wholeFamily = false;
    std::function<std::shared_ptr<NodeBase>(Registry&, const EntryKey&)> make;
};

namespace detail {
// Descriptors are global constants (kept by reference); family members are
// small values (kept by copy).
template <Descriptor P> std::function<std::shared_ptr<NodeBase>(Registry&)> creator(const P& p)
{
    if constexpr (std::is_copy_constructible_v<P>)
        return [p](Registry& r) { return p.create(r); };
    else
        return [&p](Registry& r) { return p.create(r); };
}
} // namespace detail

template <Descriptor P> Override overrideValue(const P& p, typename P::Value value)
{
    auto create = detail::creator(p);
    return Override{p.key(), false,
                    [create, value](Registry& r, const EntryKey&) -> std::shared_ptr<NodeBase> {
                        auto node = std::static_pointer_cast<typename P::Node>(create(r));
                        node->setFixed(value);
                        return node;
                    }};
}

template <typename T> Override overrideWith(const ValueProvider<T>& p, std::function<T(Ref&)> build)
{
    return Override{p.key(), false,
                    [&p, build](Registry& r, const EntryKey& k) -> std::shared_ptr<NodeBase> {
                        return std::make_shared<ValueNode<T>>(r, k, p.name(), p.lifetime(), build);
                    }};
}

template <typename T>
Override overrideWith(const AsyncProvider<T>& p, std::function<QCoro::Task<T>(Ref)> build)
{
    return Override{p.key(), false,
                    [&p, build](Registry& r, const EntryKey& k) -> std::shared_ptr<NodeBase> {
                        return std::make_shared<AsyncNode<T>>(r, k, p.name(), p.lifetime(), build);
                    }};
}

// Replaces a state entry's holder with another object (a subclass or a fake).
template <typename H>
Override overrideWith(const StateProvider<H>& p, std::function<std::unique_ptr<H>()> make)
{
    return Override{p.key(), false,
                    [&p, make](Registry& r, const EntryKey& k) -> std::shared_ptr<NodeBase> {
                        return std::make_shared<StateNode<H>>(r, k, p.name(), p.lifetime(), make());
                    }};
}

template <typename T, typename A>
Override overrideFamily(const ValueFamily<T, A>& f, std::function<T(Ref&, const A&)> build)
{
    return Override{EntryKey{&f, {}}, true,
                    [&f, build](Registry& r, const EntryKey& k) -> std::shared_ptr<NodeBase> {
                        (void)k;
                        return std::make_shared<ValueNode<T>>(
                            r, k, f.name(), f.lifetime(), [build, k](Ref& ref) {
                                return build(ref, familyArgFromVariant<A>(QVariant(k.arg)));
                            });
                    }};
}

template <typename T, typename A>
Override overrideFamily(const AsyncFamily<T, A>& f, std::function<QCoro::Task<T>(Ref, A)> build)
{
    return Override{EntryKey{&f, {}}, true,
                    [&f, build](Registry& r, const EntryKey& k) -> std::shared_ptr<NodeBase> {
                        A arg = familyArgFromVariant<A>(QVariant(k.arg));
                        return std::make_shared<AsyncNode<T>>(
                            r, k, f.name(), f.lifetime(),
                            [build, arg](Ref ref) { return build(std::move(ref), arg); });
                    }};
}

// ---- Registry --------------------------------------------------------------

class Registry
{
public:
    explicit Registry(std::vector<Override> overrides = {});
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The registry views bind to (set by start-up, or by a QML test).
    static Registry* current();
    static void setCurrent(Registry* registry);

    template <Descriptor P> typename P::Value read(const P& p);
    template <HolderDescriptor P> typename P::Holder& holder(const P& p);
    template <Descriptor P, typename F>
    [[nodiscard]] Subscription listen(const P& p, F fn, bool fireImmediately = false);
    // Waits for an asynchronous entry's value (or failure).
    template <typename P>
    requires requires { typename P::Data; }
    QCoro::Task<typename P::Data> future(const P& p);

    // Rebuilds the entry on its next read (or in the next flush when it has
    // subscribers); also the way to retry a failed entry.
    template <Descriptor P> void invalidate(const P& p);
    // Whether the entry exists now (tests check laziness and disposal).
    template <Descriptor P> bool contains(const P& p) const { return m_nodes.contains(p.key()); }

    // Type-erased access for views.
    std::shared_ptr<NodeBase> nodeFor(const ProviderBase& p, const QVariant& arg);
    // Makes the node fresh and rethrows its failure.
    void refresh(NodeBase& node);
    // invalidate() for a node a view holds.
    void invalidateNode(NodeBase& node) { markDirty(node); }

    // Runs the queued flush now (tests; the app lets the event loop do it).
    void flush();
    int buildDepth() const { return m_buildDepth; }
    // How many reads (refresh) are on the stack, of every registry: an entry
    // rebuilt by a read tells its watchers while whoever read it, maybe a
    // view being made inside a binding, is still at work.
    static int readsInProgress();
    void assertThread() const;

    template <Descriptor P> std::shared_ptr<typename P::Node> node(const P& p);

private:
    friend class NodeBase;
    friend class Ref;
    template <typename H> friend class StateNode;
    template <typename S> friend class StateHolder;
    template <typename T> friend class AsyncNode;

    std::shared_ptr<NodeBase>
    findOrCreate(const EntryKey& key, const std::function<std::shared_ptr<NodeBase>()>& create);
    void ensureFresh(NodeBase& node);
    void rebuild(NodeBase& node);
    void disposeBuild(NodeBase& node);
    void disposeNode(NodeBase& node);
    void addDependency(NodeBase& dependent, NodeBase& source, std::function<bool()> selection,
                       bool dropsValue = false);
    void removeDependencies(NodeBase& node);
    void unlink(NodeBase& node, std::vector<NodeBase::Dep>& deps);
    void runDisposers(NodeBase& node);
    void markDirty(NodeBase& node);
    // A node's value changed: mark everything downstream stale and tell
    // its subscribers.
    void changed(NodeBase& node);
    void markStale(NodeBase& node);
    void notify(NodeBase& node);
    void scheduleFlush();
    void subscriberLeft(NodeBase& node);

    std::map<EntryKey, std::shared_ptr<NodeBase>> m_nodes;
    std::vector<Override> m_overrides;
    std::uint64_t m_nextOrder = 1;
    int m_buildDepth = 0;
    bool m_flushQueued = false;
    bool m_tearingDown = false;
    std::vector<std::weak_ptr<NodeBase>> m_pendingNotify;
    // Entries with subscribers that went stale since the last flush.
    std::vector<std::weak_ptr<NodeBase>> m_staleWatched;
    bool m_idleCheck = false;
    QThread* m_thread;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// ===========================================================================
// Template implementation
// ===========================================================================

template <Descriptor P> std::shared_ptr<typename P::Node> Registry::node(const P& p)
{
    assertThread();
    auto base = findOrCreate(p.key(), [&]() { return p.create(*this); });
    return std::static_pointer_cast<typename P::Node>(base);
}

template <Descriptor P> typename P::Value Registry::read(const P& p)
{
    auto n = node(p);
    refresh(*n);
    typename P::Value out = n->current();
    if (n->subscriberCount() == 0 && n->lifetime() == Lifetime::AutoDispose)
        subscriberLeft(*n);
    return out;
}

template <HolderDescriptor P> typename P::Holder& Registry::holder(const P& p)
{
    auto n = node(p);
    refresh(*n);
    return n->holder();
}

template <Descriptor P, typename F>
Subscription Registry::listen(const P& p, F fn, bool fireImmediately)
{
    using V = typename P::Value;
    auto n = node(p);
    auto prev = std::make_shared<std::optional<V>>();
    std::weak_ptr<typename P::Node> weak = n;
    try {
        refresh(*n);
        *prev = n->current();
    } catch (...) {
        // A failed entry has no previous value; the first success is news.
    }
    auto call = [weak, prev, fn]() mutable {
        auto self = weak.lock();
        if (!self || self->hasError() || !self->hasCurrent())
            return;
        V next = self->current();
        std::optional<V> before = std::move(*prev);
        *prev = next;
        fn(before, next);
    };
    const auto id = n->addListener(call);
    if (fireImmediately && prev->has_value())
        fn(std::optional<V>{}, **prev);
    return Subscription(n, id);
}

template <Descriptor P> void Registry::invalidate(const P& p)
{
    assertThread();
    auto it = m_nodes.find(p.key());
    if (it == m_nodes.end())
        return;
    markDirty(*it->second);
}

namespace detail {
// Resumes a coroutine when an async node leaves the loading state.
template <typename T> struct AsyncWaiter
{
    std::shared_ptr<AsyncNode<T>> node;
    std::uint64_t listener = 0;
    bool await_ready() const { return !node->current().isLoading(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        auto weak = std::weak_ptr<AsyncNode<T>>(node);
        auto* self = this;
        listener = node->addListener([weak, self, h]() {
            auto n = weak.lock();
            if (!n || n->current().isLoading())
                return;
            n->removeListener(self->listener);
            self->listener = 0;
            h.resume();
        });
    }
    T await_resume()
    {
        const auto& v = node->current();
        if (v.hasError())
            std::rethrow_exception(v.error);
        return *v.value;
    }
};
} // namespace detail

template <typename P>
requires requires
{
    typename P::Data;
}
QCoro::Task<typename P::Data> Registry::future(const P& p)
{
    auto n = node(p);
    refresh(*n);
    // A named awaiter: g++ 12 destroys an aggregate temporary inside a
    // co_await expression twice.
    detail::AsyncWaiter<typename P::Data> waiter{n};
    co_return co_await waiter;
}

// ---- Ref templates ---------------------------------------------------------

template <Descriptor P> typename P::Value Ref::watch(const P& p)
{
    return watchEdge(p, false);
}

template <Descriptor P> typename P::Value Ref::watchAnew(const P& p)
{
    return watchEdge(p, true);
}

template <Descriptor P> typename P::Value Ref::watchEdge(const P& p, bool dropsValue)
{
    auto& r = registry();
    NodeBase* me = self();
    auto n = r.node(p);
    if (!me)
        return r.read(p); // a superseded build only reads
    if (n.get() == me)
        fatal("entry watches itself", n->name());
    std::exception_ptr failure;
    try {
        r.refresh(*n);
    } catch (...) {
        failure = std::current_exception();
    }
    // Recorded even when the source failed, so its next change retries us.
    r.addDependency(*me, *n, {}, dropsValue);
    if (failure)
        std::rethrow_exception(failure);
    return n->current();
}

template <Descriptor P, typename F>
auto Ref::watch(const P& p, F sel)
    -> std::decay_t<std::invoke_result_t<F, const typename P::Value&>>
{
    using R = std::decay_t<std::invoke_result_t<F, const typename P::Value&>>;
    auto& r = registry();
    NodeBase* me = self();
    auto n = r.node(p);
    if (!me)
        return sel(r.read(p));
    if (n.get() == me)
        fatal("entry watches itself", n->name());
    try {
        r.refresh(*n);
    } catch (...) {
        r.addDependency(*me, *n, {});
        throw;
    }
    auto seen = std::make_shared<R>(sel(n->current()));
    std::weak_ptr<typename P::Node> weak = n;
    r.addDependency(*me, *n, [weak, seen, sel]() mutable {
        auto src = weak.lock();
        if (!src || src->hasError() || !src->hasCurrent())
            return true;
        R next = sel(src->current());
        if constexpr (std::equality_comparable<R>) {
            if (next == *seen)
                return false;
        }
        *seen = std::move(next);
        return true;
    });
    return *seen;
}

template <Descriptor P> typename P::Value Ref::read(const P& p)
{
    return registry().read(p);
}

template <HolderDescriptor P> typename P::Holder& Ref::holder(const P& p)
{
    return registry().holder(p);
}

template <Descriptor P, typename F> void Ref::listen(const P& p, F fn, bool fireImmediately)
{
    auto sub = std::make_shared<Subscription>(registry().listen(p, std::move(fn), fireImmediately));
    onDispose([sub]() { sub->reset(); });
}

template <typename P>
requires requires
{
    typename P::Data;
}
QCoro::Task<typename P::Data> Ref::watchFuture(const P& p)
{
    watch(p);
    auto n = registry().node(p);
    detail::AsyncWaiter<typename P::Data> waiter{n};
    co_return co_await waiter;
}

// ---- node templates --------------------------------------------------------

template <typename T> bool ValueNode<T>::runBuild()
{
    Ref ref(this->weak_from_this(), this->m_generation, this->m_registry);
    T next = m_builder(ref);
    bool same = false;
    if constexpr (std::equality_comparable<T>)
        same = m_value.has_value() && *m_value == next;
    m_value = std::move(next);
    return !same;
}

template <typename H> bool StateNode<H>::runBuild()
{
    Ref ref(this->weak_from_this(), this->m_generation, this->m_registry);
    m_holder->m_state = m_holder->build(ref);
    return true;
}

template <typename T> bool AsyncNode<T>::runBuild()
{
    Ref ref(this->weak_from_this(), this->m_generation, this->m_registry);
    // Keep the last value visible while the new one loads, unless a source
    // watched anew changed.
    m_value = AsyncValue<T>::loading(this->m_dropValue ? std::nullopt : m_value.value);
    QCoro::Task<T> task = m_builder(ref);
    await(std::move(task), this->weak_from_this(), this->m_generation);
    return true;
}

template <typename T>
QCoro::Task<void> AsyncNode<T>::await(QCoro::Task<T> task, std::weak_ptr<NodeBase> self,
                                      std::uint64_t generation)
{
    std::optional<T> value;
    std::exception_ptr error;
    try {
        value.emplace(co_await std::move(task));
    } catch (...) {
        error = std::current_exception();
    }
    auto base = self.lock();
    // A superseded or disposed build's result is dropped.
    if (!base || base->isDisposed() || base->generation() != generation)
        co_return;
    auto* node = static_cast<AsyncNode<T>*>(base.get());
    if (error)
        node->m_value = AsyncValue<T>::failure(error, node->m_value.value);
    else
        node->m_value = AsyncValue<T>::data(std::move(*value));
    node->m_registry->changed(*node);
}

template <typename S> void StateHolder<S>::setState(S next)
{
    auto* node = this->m_node;
    // A disposed entry's holder can outlive its registry, held by a view's
    // watch or a late callback: it keeps the state and tells no one.
    if (!node || node->isDisposed()) {
        m_state = std::move(next);
        return;
    }
    auto& r = node->registry();
    r.assertThread();
    if (r.buildDepth() > 0)
        fatal("state published from inside a build", node->name());
    m_state = std::move(next);
    r.changed(*node);
}

template <typename T>
std::shared_ptr<NodeBase> ValueProvider<T>::qmlNode(Registry& r, const QVariant&) const
{
    return r.node(*this);
}
template <typename H>
std::shared_ptr<NodeBase> StateProvider<H>::qmlNode(Registry& r, const QVariant&) const
{
    return r.node(*this);
}
template <typename T>
std::shared_ptr<NodeBase> AsyncProvider<T>::qmlNode(Registry& r, const QVariant&) const
{
    return r.node(*this);
}
template <typename T, typename A>
std::shared_ptr<NodeBase> ValueFamily<T, A>::qmlNode(Registry& r, const QVariant& arg) const
{
    return r.node((*this)(familyArgFromVariant<A>(arg)));
}
template <typename T, typename A>
std::shared_ptr<NodeBase> AsyncFamily<T, A>::qmlNode(Registry& r, const QVariant& arg) const
{
    return r.node((*this)(familyArgFromVariant<A>(arg)));
}
template <typename H, typename A>
std::shared_ptr<NodeBase> StateFamily<H, A>::qmlNode(Registry& r, const QVariant& arg) const
{
    return r.node((*this)(familyArgFromVariant<A>(arg)));
}

} // namespace ombla::reg
