#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace ombla::reg {

class Registry;
class NodeBase;

// Identity of one entry: its descriptor and, for families, the argument.
struct EntryKey
{
    const void* descriptor = nullptr;
    QString arg;
    bool operator<(const EntryKey& o) const
    {
        return descriptor != o.descriptor ? std::less<const void*>()(descriptor, o.descriptor)
                                          : arg < o.arg;
    }
    bool operator==(const EntryKey&) const = default;
};

enum class Lifetime { KeepAlive, AutoDispose };

// The non-template core of an entry: dependency edges, freshness, listeners
// and dispose callbacks. Values live in the typed nodes.
class NodeBase : public std::enable_shared_from_this<NodeBase>
{
public:
    enum class Status { Fresh, Check, Dirty };

    NodeBase(Registry& registry, EntryKey key, QString name, Lifetime lifetime);
    virtual ~NodeBase();
    NodeBase(const NodeBase&) = delete;
    NodeBase& operator=(const NodeBase&) = delete;

    const QString& name() const { return m_name; }
    const EntryKey& key() const { return m_key; }
    Registry& registry() const { return *m_registry; }
    std::uint64_t version() const { return m_version; }
    std::uint64_t generation() const { return m_generation; }
    bool isDisposed() const { return m_disposed; }
    bool hasError() const { return static_cast<bool>(m_error); }
    std::exception_ptr error() const { return m_error; }
    QString errorText() const;
    int subscriberCount() const
    {
        return static_cast<int>(m_dependents.size() + m_listeners.size());
    }
    Lifetime lifetime() const { return m_lifetime; }

    // Views (QML) read entries without knowing their C++ type.
    virtual QVariant qmlValue() const { return {}; }
    virtual QObject* qmlHolder() const { return nullptr; }
    virtual bool qmlLoading() const { return false; }
    virtual bool qmlHasValue() const { return !hasError() && m_built; }
    virtual QString qmlError() const { return errorText(); }
    // The failure itself, so a view can word it by its own rules.
    virtual std::exception_ptr qmlFailure() const { return m_error; }

    // A type-erased subscriber, told after every change of the entry.
    std::uint64_t addListener(std::function<void()> fn);
    void removeListener(std::uint64_t id);

protected:
    friend class Registry;
    friend class Ref;

    // Runs the entry's build (or its override); returns whether the value
    // changed. Failures are stored by the caller.
    virtual bool runBuild() = 0;
    // Drops the typed value; called on dispose.
    virtual void clearValue() {}

    void setError(std::exception_ptr e) { m_error = std::move(e); }
    void bumpVersion() { ++m_version; }

    struct Dep
    {
        std::shared_ptr<NodeBase> source;
        std::uint64_t seenVersion;
        // Set for watch(p, selector): recomputes the selected part and says
        // whether it differs from the part seen at the last build.
        std::function<bool()> selectionChanged;
        // Set for watchAnew(p): a change of p drops the last value.
        bool dropsValue = false;
    };

    Registry* m_registry;
    EntryKey m_key;
    QString m_name;
    Lifetime m_lifetime;
    std::uint64_t m_order = 0;
    Status m_status = Status::Dirty;
    bool m_built = false;
    bool m_building = false;
    bool m_disposed = false;
    bool m_overriddenValue = false; // fixed start value: never built
    // The coming rebuild follows a change of a source watched anew: an
    // asynchronous entry then loads without showing its last value.
    bool m_dropValue = false;
    std::uint64_t m_version = 0;
    std::uint64_t m_generation = 0;
    std::exception_ptr m_error;
    std::vector<Dep> m_deps;
    // Edges of the previous build while a rebuild runs: re-watching a
    // source reuses its edge instead of unlinking and relinking it.
    std::vector<Dep> m_oldDeps;
    std::vector<NodeBase*> m_dependents;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> m_listeners;
    std::uint64_t m_nextListener = 1;
    std::vector<std::function<void()>> m_disposers;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace ombla::reg
