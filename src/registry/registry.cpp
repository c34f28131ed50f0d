/*
 * Keeps a graph of entries that are built when read and rebuilt when a source they read has
 * changed. A read goes through refresh() and ensureFresh() to rebuild(), which records the new
 * edges, raises the version and tells listeners. A change only marks the entries downstream and
 * queues one flush(), which later brings the watched ones up to date and disposes auto-dispose
 * entries without subscribers. Versions tell whether a source really changed, and generations tell
 * a Ref whether its build is still the current one. It all runs on the thread that created the
 * registry.
 */
#include "registry/registry.h"
#include "registry/registry_change.h"

#include "core/app_log.h"
#include "core/scheduler.h"

#include <QCoreApplication>

#include <algorithm>

namespace ombla::reg {

namespace {
Registry* g_current = nullptr;
struct ChangeListener
{
    QPointer<QObject> owner;
    std::function<void()> fn;
};
std::vector<ChangeListener>& changeListeners()
{
    static std::vector<ChangeListener> listeners;
    return listeners;
}

void tellChange()
{
    auto& all = changeListeners();
    // The owner pointer turns null when the owner is destroyed, and that is how a listener ends:
    // there is no call to remove one.
    std::erase_if(all, [](const ChangeListener& l) { return !l.owner; });
    // A listener may add another meanwhile: run those there are now.
    const std::vector<ChangeListener> now = all;
    for (const ChangeListener& l : now)
        if (l.owner)
            l.fn();
}

std::map<QString, const ProviderBase*>& nameTable()
{
    // Built on first use, so a provider constructed during static initialization in another source
    // file finds the table ready.
    static std::map<QString, const ProviderBase*> table;
    return table;
}
} // namespace

void fatal(const char* what, const QString& entry)
{
    qFatal("registry: %s (%s)", what, qPrintable(entry));
}

QString describeException(const std::exception_ptr& e)
{
    if (!e)
        return {};
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("unknown failure");
    }
}

// ---- ProviderBase ----------------------------------------------------------

ProviderBase::ProviderBase(const char* name, Lifetime lifetime) : m_name(name), m_lifetime(lifetime)
{
    // emplace() keeps what is there: of two providers with one name, byName() finds the one
    // constructed first.
    nameTable().emplace(QString::fromLatin1(name), this);
}

std::shared_ptr<NodeBase> ProviderBase::makeNode(Registry&) const
{
    fatal("a family is read through one of its members", QString::fromLatin1(m_name));
}

const ProviderBase* ProviderBase::byName(const QString& name)
{
    auto& table = nameTable();
    auto it = table.find(name);
    return it == table.end() ? nullptr : it->second;
}

// ---- NodeBase --------------------------------------------------------------

NodeBase::NodeBase(Registry& registry, EntryKey key, QString name, Lifetime lifetime)
    : m_registry(&registry), m_key(std::move(key)), m_name(std::move(name)), m_lifetime(lifetime)
{}

NodeBase::~NodeBase()
{
    *m_alive = false;
}

QString NodeBase::errorText() const
{
    return describeException(m_error);
}

std::uint64_t NodeBase::addListener(std::function<void()> fn)
{
    // Ids start at 1 and are not reused, so Subscription can take 0 to mean that it holds nothing.
    const auto id = m_nextListener++;
    m_listeners.emplace_back(id, std::move(fn));
    return id;
}

void NodeBase::removeListener(std::uint64_t id)
{
    const auto before = m_listeners.size();
    std::erase_if(m_listeners, [id](const auto& l) { return l.first == id; });
    // A disposed node may outlive its registry, since a watch can still hold it, so m_registry
    // must not be touched then.
    if (m_listeners.size() != before && !m_disposed)
        m_registry->subscriberLeft(*this);
}

// ---- HolderBase ------------------------------------------------------------

HolderBase::HolderBase() = default;
HolderBase::~HolderBase() = default;

Ref HolderBase::ref() const
{
    if (!m_node)
        return {};
    return Ref(m_node->weak_from_this(), m_node->generation(), &m_node->registry());
}

bool HolderBase::mounted() const
{
    auto alive = m_alive.lock();
    return alive && *alive;
}

// ---- Subscription ----------------------------------------------------------

Subscription& Subscription::operator=(Subscription&& o) noexcept
{
    if (this != &o) {
        // The old listener is removed before the new one is taken over. Without the self check
        // above, this would drop the very subscription being assigned.
        reset();
        m_node = std::move(o.m_node);
        m_id = o.m_id;
        o.m_id = 0;
    }
    return *this;
}

void Subscription::reset()
{
    if (auto node = m_node.lock(); node && m_id)
        node->removeListener(m_id);
    m_node.reset();
    m_id = 0;
}

// ---- Ref -------------------------------------------------------------------

Registry& Ref::registry() const
{
    if (!m_registry)
        throw std::logic_error("registry reference used without a registry");
    return *m_registry;
}

NodeBase* Ref::self() const
{
    auto node = m_node.lock();
    // A Ref belongs to one build. One made in generation 3 stops working when the rebuild raises
    // the node to 4, so a late callback from the old build finds mounted() false and cannot act on
    // the new one.
    if (!node || node->isDisposed() || node->generation() != m_generation)
        return nullptr;
    return node.get();
}

bool Ref::mounted() const
{
    return self() != nullptr;
}

void Ref::onDispose(std::function<void()> fn)
{
    NodeBase* me = self();
    if (!me) {
        // The build was already superseded: what it set up ends now.
        fn();
        return;
    }
    me->m_disposers.push_back(std::move(fn));
}

void Ref::invalidateSelf()
{
    NodeBase* me = self();
    if (!me)
        return;
    auto weak = me->weak_from_this();
    Registry* r = m_registry;
    auto alive = std::weak_ptr<bool>(r->m_alive);
    auto mark = [weak, r, alive]() {
        // The call may come from the scheduler after the registry is gone. The raw pointer r is
        // used only once this flag says that the registry still lives.
        auto a = alive.lock();
        auto node = weak.lock();
        if (!a || !*a || !node || node->isDisposed())
            return;
        r->markDirty(*node);
    };
    // rebuild() sets the status to Fresh when the build returns, which would wipe out a mark made
    // during it, so the mark waits for the scheduler.
    if (me->m_building)
        Scheduler::instance().singleShot(0, mark);
    else
        mark();
}

// ---- Registry --------------------------------------------------------------

Registry::Registry(std::vector<Override> overrides)
    : m_overrides(std::move(overrides)), m_thread(QThread::currentThread())
{}

Registry::~Registry()
{
    assertThread();
    // Listeners are told first, while current() still gives this registry and its entries can be
    // read. Once m_tearingDown is set, findOrCreate() throws and no flush is queued.
    if (g_current == this)
        tellChange();
    m_tearingDown = true;
    *m_alive = false;
    if (g_current == this)
        g_current = nullptr;
    std::vector<std::shared_ptr<NodeBase>> nodes;
    nodes.reserve(m_nodes.size());
    for (auto& [key, node] : m_nodes)
        nodes.push_back(node);
    std::sort(nodes.begin(), nodes.end(),
              [](const auto& a, const auto& b) { return a->m_order > b->m_order; });
    for (auto& node : nodes)
        disposeNode(*node);
    m_nodes.clear();
}

Registry* Registry::current()
{
    return g_current;
}

void onRegistryChange(QObject* owner, std::function<void()> fn)
{
    changeListeners().push_back({owner, std::move(fn)});
}

void Registry::setCurrent(Registry* registry)
{
    // Told before the switch: during the call current() still gives the old registry.
    if (registry != g_current)
        tellChange();
    g_current = registry;
}

void Registry::assertThread() const
{
    if (QThread::currentThread() != m_thread)
        fatal("used off the GUI thread", QString());
}

std::shared_ptr<NodeBase> Registry::nodeFor(const ProviderBase& p, const QVariant& arg)
{
    return p.qmlNode(*this, arg);
}

std::shared_ptr<NodeBase>
Registry::findOrCreate(const EntryKey& key,
                       const std::function<std::shared_ptr<NodeBase>()>& create)
{
    if (m_tearingDown)
        throw std::logic_error("registry is being destroyed");
    auto it = m_nodes.find(key);
    if (it != m_nodes.end())
        return it->second;
    std::shared_ptr<NodeBase> node;
    // The first override that fits wins, so one for a single member has to stand before one for
    // its whole family. Overrides are looked at only when a node is created; later lookups return
    // that same node.
    for (const auto& ov : m_overrides) {
        if (ov.key == key || (ov.wholeFamily && ov.key.descriptor == key.descriptor)) {
            node = ov.make(*this, key);
            break;
        }
    }
    if (!node)
        node = create();
    node->m_order = m_nextOrder++;
    m_nodes.emplace(key, node);
    return node;
}

namespace {
// Each registry lives on one thread: the reads counted are this thread's.
thread_local int g_reads = 0;
} // namespace

int Registry::readsInProgress()
{
    return g_reads;
}

void Registry::refresh(NodeBase& node)
{
    assertThread();
    // Counts nested reads and comes down again even when the stored failure is rethrown below.
    // EntryWatch uses the count to put off its update. flush() calls ensureFresh() directly, so
    // what it rebuilds does not count as a read by itself.
    struct Reading
    {
        Reading() { ++g_reads; }
        ~Reading() { --g_reads; }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;
    } reading;
    ensureFresh(node);
    if (node.m_error)
        std::rethrow_exception(node.m_error);
}

void Registry::ensureFresh(NodeBase& node)
{
    if (node.m_overriddenValue) {
        node.m_status = NodeBase::Status::Fresh;
        node.m_built = true;
        return;
    }
    // If the build of A reads B and the build of B reads A, the second visit to A finds it still
    // building. Going on would recurse without end.
    if (node.m_building)
        fatal("dependency cycle", node.name());
    if (node.m_status == NodeBase::Status::Fresh)
        return;
    if (node.m_status == NodeBase::Status::Check) {
        // Something upstream changed; rebuild only if a source we read
        // really has a new value (or a new selected part).
        for (std::size_t i = 0; i < node.m_deps.size(); ++i) {
            // Refreshing a source can run listeners, and these may read this entry and replace its
            // edges. So the source is held by its own pointer and the edge is looked up only
            // afterwards.
            auto source = node.m_deps[i].source;
            ensureFresh(*source);
            auto& dep = node.m_deps[i];
            // Say the edge saw version 4. If the source is still at 4, nothing is new. If it is at
            // 5 but the selected part is equal, the edge moves on to 5 and no rebuild follows.
            // Otherwise the entry turns Dirty and the search stops.
            if (source->m_version == dep.seenVersion)
                continue;
            if (dep.selectionChanged && !dep.selectionChanged()) {
                dep.seenVersion = source->m_version;
                continue;
            }
            node.m_status = NodeBase::Status::Dirty;
            node.m_dropValue = dep.dropsValue;
            break;
        }
        if (node.m_status == NodeBase::Status::Check) {
            // The version stays as it was, so entries that read this one find nothing new either
            // and skip their rebuild too.
            node.m_status = NodeBase::Status::Fresh;
            return;
        }
    }
    rebuild(node);
}

void Registry::rebuild(NodeBase& node)
{
    // Disposers and listeners run below and may drop the last other owner of the node.
    auto keep = node.shared_from_this();
    // The last build is cleaned up before the generation rises, so a Ref of that build still
    // counts as mounted inside its disposers.
    runDisposers(node);
    // The new build usually watches the same sources again; their edges
    // wait in m_oldDeps and are reused, the rest are unlinked afterwards.
    node.m_oldDeps = std::move(node.m_deps);
    node.m_deps.clear();

    const bool first = !node.m_built;
    const bool hadError = static_cast<bool>(node.m_error);
    node.m_error = nullptr;
    ++node.m_generation;
    node.m_building = true;
    ++m_buildDepth;
    bool valueChanged = true;
    try {
        valueChanged = node.runBuild();
    } catch (...) {
        // The failure is stored, not passed on: refresh() rethrows it to the reader. A failed
        // build counts as a change, so watchers learn of it.
        node.m_error = std::current_exception();
        valueChanged = true;
    }
    --m_buildDepth;
    node.m_building = false;
    node.m_dropValue = false;
    {
        // Say the last build watched A and B and the new one watched A and C. A's edge has moved
        // back to m_deps, C's is new, and B's is left here to be unlinked. A never lost its
        // subscriber, so it is not taken for idle.
        auto stale = std::move(node.m_oldDeps);
        node.m_oldDeps.clear();
        unlink(node, stale);
    }
    // Set before anybody is told: a listener that reads this entry again would otherwise build it
    // once more.
    node.m_status = NodeBase::Status::Fresh;
    node.m_built = true;
    // A build may give the same value as before the failure and report no change, yet watchers
    // still show the error and must hear that it is over.
    if (hadError && !node.m_error)
        valueChanged = true;
    if (valueChanged) {
        ++node.m_version;
        // The first build raises the version but tells nobody.
        if (!first) {
            markStale(node);
            notify(node);
        }
    }
    if (m_buildDepth == 0 && !m_pendingNotify.empty()) {
        // Moved out first, because the listeners run here may start builds that put new entries on
        // the list.
        auto pending = std::move(m_pendingNotify);
        m_pendingNotify.clear();
        for (auto& weak : pending) {
            if (auto n = weak.lock(); n && !n->m_disposed)
                notify(*n);
        }
    }
}

void Registry::disposeBuild(NodeBase& node)
{
    runDisposers(node);
    removeDependencies(node);
}

void Registry::runDisposers(NodeBase& node)
{
    auto disposers = std::move(node.m_disposers);
    node.m_disposers.clear();
    // Last registered, first run, so a step can rely on what was set up before it. Each call has
    // its own try, so one failure does not keep the others from running.
    for (auto it = disposers.rbegin(); it != disposers.rend(); ++it) {
        try {
            (*it)();
        } catch (const std::exception& e) {
            appLog().warn(QStringLiteral("registry"), QStringLiteral("dispose failed"),
                          Json{{"entry", node.name().toStdString()}, {"error", e.what()}});
        } catch (...) {
        }
    }
}

void Registry::disposeNode(NodeBase& node)
{
    if (node.m_disposed)
        return;
    disposeBuild(node);
    // Set only after the disposers have run, so a Ref still works inside them.
    node.m_disposed = true;
    *node.m_alive = false;
    node.m_listeners.clear();
    node.clearValue();
}

void Registry::addDependency(NodeBase& dependent, NodeBase& source, std::function<bool()> selection,
                             bool dropsValue)
{
    for (const auto& dep : dependent.m_deps) {
        if (dep.source.get() == &source)
            return;
    }
    auto& old = dependent.m_oldDeps;
    for (auto it = old.begin(); it != old.end(); ++it) {
        if (it->source.get() == &source) {
            // The source already lists this dependent, so only the edge's own data is renewed;
            // adding the dependent again would leave a second pointer behind after unlink().
            NodeBase::Dep dep = std::move(*it);
            old.erase(it);
            dep.seenVersion = source.m_version;
            dep.selectionChanged = std::move(selection);
            dep.dropsValue = dropsValue;
            dependent.m_deps.push_back(std::move(dep));
            return;
        }
    }
    dependent.m_deps.push_back(
        {source.shared_from_this(), source.m_version, std::move(selection), dropsValue});
    // The edge owns its source, while the source points back with a plain pointer. unlink() has to
    // take that pointer out before the dependent is destroyed.
    source.m_dependents.push_back(&dependent);
}

void Registry::removeDependencies(NodeBase& node)
{
    auto deps = std::move(node.m_deps);
    node.m_deps.clear();
    unlink(node, deps);
}

void Registry::unlink(NodeBase& node, std::vector<NodeBase::Dep>& deps)
{
    for (auto& dep : deps) {
        auto& list = dep.source->m_dependents;
        if (auto it = std::find(list.begin(), list.end(), &node); it != list.end())
            list.erase(it);
        subscriberLeft(*dep.source);
    }
}

void Registry::markDirty(NodeBase& node)
{
    if (node.m_overriddenValue)
        return;
    node.m_status = NodeBase::Status::Dirty;
    // Only an entry with listeners is rebuilt by the next flush. Without them it stays Dirty until
    // somebody reads it.
    if (!node.m_listeners.empty())
        m_staleWatched.push_back(node.weak_from_this());
    markStale(node);
    scheduleFlush();
}

// For a value that was replaced without a build: the version rises and the entry's own status is
// left alone, so nothing rebuilds it. With markDirty() the value has yet to be built.
void Registry::changed(NodeBase& node)
{
    ++node.m_version;
    node.m_built = true;
    markStale(node);
    notify(node);
    scheduleFlush();
}

void Registry::markStale(NodeBase& node)
{
    bool any = false;
    for (NodeBase* d : node.m_dependents) {
        // Entries already marked are not walked again. If B and C both read A, and D reads both, a
        // change of A marks B and through it D; coming through C, D is found in Check and left
        // alone.
        if (d->m_status == NodeBase::Status::Fresh && !d->m_overriddenValue) {
            d->m_status = NodeBase::Status::Check;
            if (!d->m_listeners.empty())
                m_staleWatched.push_back(d->weak_from_this());
            markStale(*d);
            any = true;
        }
    }
    if (any)
        scheduleFlush();
}

void Registry::notify(NodeBase& node)
{
    if (m_buildDepth > 0) {
        // Listeners must not run inside a build (they may publish); they
        // run right after the outermost build returns.
        m_pendingNotify.push_back(node.weak_from_this());
        return;
    }
    auto keep = node.shared_from_this();
    // A listener may add or remove listeners, so the ids are copied first. One removed meanwhile
    // is skipped, and one added meanwhile has to wait for the next change.
    std::vector<std::uint64_t> ids;
    ids.reserve(node.m_listeners.size());
    for (const auto& l : node.m_listeners)
        ids.push_back(l.first);
    for (auto id : ids) {
        auto it = std::find_if(node.m_listeners.begin(), node.m_listeners.end(),
                               [id](const auto& l) { return l.first == id; });
        if (it == node.m_listeners.end())
            continue;
        // Called through a copy, so a listener that removes itself does not destroy the function
        // it is running in.
        auto fn = it->second;
        fn();
        if (node.m_disposed)
            break;
    }
}

void Registry::scheduleFlush()
{
    // Changes made before the flush runs share it: three entries marked in a row queue a single
    // call.
    if (m_flushQueued || m_tearingDown)
        return;
    m_flushQueued = true;
    std::weak_ptr<bool> alive = m_alive;
    Scheduler::instance().singleShot(0, [this, alive]() {
        auto a = alive.lock();
        if (a && *a)
            flush();
    });
}

void Registry::subscriberLeft(NodeBase& node)
{
    // Only a note is made here. An entry that loses its last subscriber and gains a new one before
    // the flush keeps its value.
    if (!m_tearingDown && node.m_lifetime == Lifetime::AutoDispose && node.subscriberCount() == 0) {
        m_idleCheck = true;
        scheduleFlush();
    }
}

void Registry::flush()
{
    assertThread();
    // Cleared first, so a change published by a listener during this flush can queue the next one.
    // Whatever is left after 100 rounds waits for that one.
    m_flushQueued = false;
    // Bring every watched entry up to date so its listeners and views see
    // the change; listeners may publish again, hence the rounds.
    for (int round = 0; round < 100 && !m_staleWatched.empty(); ++round) {
        std::vector<std::shared_ptr<NodeBase>> stale;
        stale.reserve(m_staleWatched.size());
        for (auto& weak : m_staleWatched) {
            if (auto node = weak.lock(); node && node->m_status != NodeBase::Status::Fresh)
                stale.push_back(std::move(node));
        }
        m_staleWatched.clear();
        std::sort(stale.begin(), stale.end(),
                  [](const auto& a, const auto& b) { return a->m_order < b->m_order; });
        for (auto& node : stale) {
            if (!node->m_disposed)
                ensureFresh(*node);
        }
    }
    // Auto-dispose entries nobody subscribes to any more; disposing one may
    // free its own sources, so repeat until nothing changes.
    for (bool any = m_idleCheck; any;) {
        any = false;
        std::vector<std::shared_ptr<NodeBase>> idle;
        for (auto& [key, node] : m_nodes) {
            if (node->m_lifetime == Lifetime::AutoDispose && node->subscriberCount() == 0 &&
                !node->m_building)
                idle.push_back(node);
        }
        std::sort(idle.begin(), idle.end(),
                  [](const auto& a, const auto& b) { return a->m_order > b->m_order; });
        for (auto& node : idle) {
            // Counted again, because a disposer run earlier in this pass may have subscribed to
            // this entry.
            if (node->subscriberCount() != 0)
                continue;
            disposeNode(*node);
            m_nodes.erase(node->m_key);
            any = true;
        }
    }
    m_idleCheck = false;
}

} // namespace ombla::reg

#include "moc_registry.cpp"
