/*
 * Gives QML tests a registry whose card-related providers answer from values the test sets. The
 * start() call installs overrides that watch one shared CardTestListProvider state, and stop()
 * puts the previous registry back. The setters change a holder in that registry and then call
 * advance(0), so the dependent providers have been recomputed by the time the QML caller looks
 * again. The shared list page has its own notifier, which stays loading until a list or a failure
 * is published. Setters need a started registry, while the record builders at the end only parse
 * JSON and work without one.
 */
#pragma once

// Test-only hooks for the card views: a registry of their own on the
// virtual clock, with a signed-in user, the online flag, the download jobs
// and the shared-list answers under the test's hand, and sample records
// built from JSON the way EntryWatch delivers them.

#include "account/auth_controller.h"
#include "api/models/home_models.h"
#include "api/models/title_models.h"
#include "api/models/user_models.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "services/group_scope_entry.h"
#include "services/watchlist.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "ui/catalog/card_entries.h"

#include <QHash>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace ombla::test {

// A fixed session with a token and user 1, so providers that ask who is signed in get an answer
// without any login taking place.
class CardTestAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("card-test");
        s.user = models::User::fromJson(Json{{"id", 1}, {"username", "olive"}});
        return s;
    }
};

// The shared list as the toggle reads it: per title, on and all.
struct CardTestList
{
    // Each pair is (on, all): the first answers onMyListProvider and the second
    // titleAllWantProvider.
    QHash<qint64, std::pair<bool, bool>> titles;
    // While this is false both list providers answer nullopt, meaning not known yet. Only set()
    // raises it, and it stays raised until start() builds a new registry.
    bool loaded = false;
    // Watch positions by media file.
    QHash<qint64, models::WatchState> watch;
    // People in the group, for the words the list page uses.
    qint64 groupSize = 2;
    bool operator==(const CardTestList&) const = default;
};
class CardTestListHolder : public reg::StateHolder<CardTestList>
{
public:
    CardTestList build(reg::Ref&) override { return {}; }
    void set(qint64 titleId, bool on, bool all)
    {
        // The change is made on a copy and published once, so watchers see the loaded flag and the
        // title's pair arrive together.
        auto next = state();
        next.loaded = true;
        next.titles[titleId] = {on, all};
        setState(next);
    }
    void setGroupSize(qint64 n)
    {
        // Leaves the loaded flag alone: a test can choose the group size while list membership
        // still reads as unknown.
        auto next = state();
        next.groupSize = n;
        setState(next);
    }
    void setWatch(const models::WatchState& w)
    {
        auto next = state();
        // Keyed by media file, so a second position for the same file replaces the first.
        next.watch[w.mediaFileId] = w;
        setState(next);
    }
};
inline const reg::StateProvider<CardTestListHolder> cardTestListProvider("cardTestListProvider");

// The shared list page's list, published by the test instead of fetched:
// loading until the test gives a list or a failure.
class CardTestWatchlist : public WatchlistNotifier
{
public:
    reg::AsyncValue<Items> build(reg::Ref&) override { return reg::AsyncValue<Items>::loading(); }
    void publish(const Items& items) { setState(reg::AsyncValue<Items>::data(items)); }
    void fail()
    {
        setState(reg::AsyncValue<Items>::failure(
            std::make_exception_ptr(std::runtime_error("the list did not load"))));
    }
};

class CardTestHooks : public QObject
{
    Q_OBJECT
public:
    // The current-registry pointer outlives this object, so it has to be put back before the
    // registry it points to is destroyed.
    ~CardTestHooks() override { stop(); }

    Q_INVOKABLE void start()
    {
        // Stopping first restores the outer registry, so a second start() in a row saves that one
        // as m_previous and not the test's own, which is about to go.
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ScopedVirtualScheduler>();
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            // The cards read the lists the test publishes, not an engine's.
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<CardTestAuth>(); })),
            reg::overrideFamily(onMyListProvider,
                                std::function<std::optional<bool>(reg::Ref&, const qint64&)>(
                                    [](reg::Ref& ref, const qint64& id) -> std::optional<bool> {
                                        // Watching, rather than reading, makes this answer
                                        // recompute whenever the test publishes a new state.
                                        const auto& l = ref.watch(cardTestListProvider);
                                        if (!l.loaded)
                                            return std::nullopt;
                                        // Once loaded, a title the test never set gives a default
                                        // pair, so it reads as false and not as unknown.
                                        return l.titles.value(id).first;
                                    })),
            reg::overrideFamily(
                fileWatchStateProvider,
                std::function<std::optional<models::WatchState>(reg::Ref&, const qint64&)>(
                    [](reg::Ref& ref, const qint64& id) -> std::optional<models::WatchState> {
                        const auto& l = ref.watch(cardTestListProvider);
                        // Without this check a file with no saved position would get a default
                        // WatchState instead of no state.
                        if (!l.watch.contains(id))
                            return std::nullopt;
                        return l.watch.value(id);
                    })),
            reg::overrideWith(watchlistProvider,
                              std::function<std::unique_ptr<WatchlistNotifier>()>(
                                  [] { return std::make_unique<CardTestWatchlist>(); })),
            reg::overrideWith(
                groupWordsProvider, std::function<models::GroupWords(reg::Ref&)>([](reg::Ref& ref) {
                    models::GroupWords w;
                    w.count = ref.watch(cardTestListProvider).groupSize;
                    // Exactly two people give the romantic tone and other sizes the warm one:
                    // setList(json, 3) turns the default romantic words warm.
                    w.tone = w.count == 2 ? models::GroupTone::romantic : models::GroupTone::warm;
                    return w;
                })),
            reg::overrideFamily(titleAllWantProvider,
                                std::function<std::optional<bool>(reg::Ref&, const qint64&)>(
                                    [](reg::Ref& ref, const qint64& id) -> std::optional<bool> {
                                        const auto& l = ref.watch(cardTestListProvider);
                                        if (!l.loaded)
                                            return std::nullopt;
                                        return l.titles.value(id).second;
                                    })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        // The registry doubles as the running flag, so a repeated stop() does not put an old
        // m_previous back over a newer current registry.
        if (!m_registry)
            return;
        // Views must stop finding this registry before it dies, and it dies while its clock and
        // folder still exist, since its providers may use both.
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_clock.reset();
        m_dir.reset();
    }
    // Moves the virtual clock, running the registry's queued work too.
    Q_INVOKABLE void advance(int ms)
    {
        (*m_clock)->advance(ms);
        // Timers that just ran may have changed providers. The flush recomputes them, and runDue()
        // then runs work the flush queued for this same instant, so advance(0) delivers changes
        // without moving time.
        m_registry->flush();
        (*m_clock)->runDue();
    }
    // Takes a double because milliseconds since 1970 do not fit a 32-bit int: 1700000000000 is far
    // above 2147483647.
    Q_INVOKABLE void setWallMs(double ms) { (*m_clock)->setWallMs(static_cast<qint64>(ms)); }
    Q_INVOKABLE void setOnline(bool online)
    {
        m_registry->holder(onlineProvider).set(online);
        advance(0);
    }
    // [{file, title, status, done, size}]
    Q_INVOKABLE void setJobs(const QVariantList& jobs)
    {
        // The jobs are built first and handed over in one call, so the views never see a
        // half-filled list.
        std::vector<DownloadJob> list;
        for (const QVariant& v : jobs) {
            const QVariantMap m = v.toMap();
            DownloadJob j;
            // The id comes from the file number and the size defaults to 1000: {file: 12, done:
            // 250} becomes "job-12", a quarter done. Two entries for one file would share an id.
            j.id = QStringLiteral("job-%1").arg(m.value("file").toLongLong());
            j.file.mediaFileId = m.value("file").toLongLong();
            j.file.titleId = m.value("title").toLongLong();
            j.file.size = m.value("size", 1000).toLongLong();
            j.bytesDone = m.value("done", 0).toLongLong();
            j.status = parseDownloadStatus(m.value("status").toString());
            // The error text and code are set only when the test names them, so otherwise the job
            // keeps its own defaults.
            if (m.contains("error"))
                j.lastError = m.value("error").toString();
            if (m.contains("code"))
                j.errorCode = m.value("code").toString();
            list.push_back(j);
        }
        m_registry->holder(downloadsProvider).setJobs(std::move(list));
        advance(0);
    }
    Q_INVOKABLE void setOnList(int titleId, bool on, bool all)
    {
        // Also marks the list as loaded, so from the first call on all other titles read as not on
        // it.
        m_registry->holder(cardTestListProvider).set(titleId, on, all);
        advance(0);
    }

    // The shared list: [{title: {id, name}, users: [{id, username}], all, of}]
    // from the server's JSON, or a failed first load.
    Q_INVOKABLE void setList(const QString& json, int groupSize)
    {
        m_registry->holder(cardTestListProvider).setGroupSize(groupSize);
        // The cast holds because start() overrides watchlistProvider with CardTestWatchlist. This
        // feeds the list page only; the per-title answers still come from setOnList().
        auto& list = static_cast<CardTestWatchlist&>(m_registry->holder(watchlistProvider));
        list.publish(models::parseWatchlist(Json::parse(json.toStdString())));
        advance(0);
    }
    Q_INVOKABLE void failList()
    {
        static_cast<CardTestWatchlist&>(m_registry->holder(watchlistProvider)).fail();
        advance(0);
    }

    Q_INVOKABLE void setWatch(int fileId, double positionS, double durationS)
    {
        models::WatchState w;
        w.mediaFileId = fileId;
        w.positionS = positionS;
        w.durationS = durationS;
        // Only the file and the two times are filled in; the other fields keep the model's
        // defaults.
        m_registry->holder(cardTestListProvider).setWatch(w);
        advance(0);
    }
    Q_INVOKABLE QVariant detail(const QString& json) const
    {
        // Goes through the model's own parser, so keys left out of the JSON are treated as they
        // would be in a server answer.
        return QVariant::fromValue(models::TitleDetail::fromJson(Json::parse(json.toStdString())));
    }
    Q_INVOKABLE QVariant card(const QString& json) const
    {
        return QVariant::fromValue(models::TitleCard::fromJson(Json::parse(json.toStdString())));
    }
    Q_INVOKABLE QVariant continueItem(const QString& json) const
    {
        return QVariant::fromValue(models::ContinueItem::fromJson(Json::parse(json.toStdString())));
    }
    Q_INVOKABLE QVariant scheduleEntry(const QString& json) const
    {
        return QVariant::fromValue(
            models::ScheduleEntry::fromJson(Json::parse(json.toStdString())));
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    // Declared after the clock and the folder, so it is destroyed before them, the same order
    // stop() uses.
    std::unique_ptr<reg::Registry> m_registry;
    // Not owned: whichever registry was current before start().
    reg::Registry* m_previous = nullptr;
};

inline void registerCardTestHooks()
{
    // The QML engine creates the singleton on first use and owns it, so its destructor, and with
    // it stop(), runs at the latest when the engine goes.
    qmlRegisterSingletonType<CardTestHooks>(
        "OmblaTest", 1, 0, "CardTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new CardTestHooks; });
}

} // namespace ombla::test
