/*
 * Works out whether this app and the connected server are new enough for each other, and keeps the
 * facts that decision rests on. Server answers are parsed into a record and merged into the
 * controller's state, whether they arrive with the user refresh or from the controller's own
 * request; a 426 instead sets a mark and may bring a minimum version. The rules are free functions
 * that take the record, app version and time as arguments, and the providers at the end feed them
 * from the live state. startCompat starts the requests, and its result must be kept for as long as
 * they should go on.
 */
#include "account/server_compat.h"

#include "core/app_log.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"

#include <QTimeZone>

namespace ombla {

namespace {

// A text that is not blank after trimming, kept as it came.
std::optional<QString> nonBlank(const Json& value)
{
    auto text = json::toString(value);
    if (!text || text->trimmed().isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

// ---- ServerCompat -------------------------------------------------------------

ServerCompat ServerCompat::fromJson(const Json& map)
{
    const Json& m = json::objectOrEmpty(map);
    const Json& server = json::objectOrEmpty(json::member(m, "server"));
    ServerCompat c;
    c.version = nonBlank(json::member(m, "version"));
    // A version at the top level wins; the one inside "server" is the fallback.
    if (!c.version)
        c.version = nonBlank(json::member(server, "version"));
    c.minApp = nonBlank(json::member(m, "min_app"));
    c.maxApp = nonBlank(json::member(m, "max_app"));
    const Json& caps = json::member(m, "capabilities");
    // Anything but an array leaves the set empty, which merge takes as "not mentioned" rather than
    // "has none".
    if (caps.is_array()) {
        for (const Json& e : caps) {
            if (auto t = json::toString(e))
                c.capabilities.insert(*t);
        }
    }
    c.ownerName = nonBlank(json::member(server, "owner_name"));
    // True even for a null or blank value, which leaves minApp empty. Without this flag merge
    // could not tell a server that dropped its minimum from an answer that doesn't mention it.
    c.hasMinApp = m.contains("min_app");
    return c;
}

// Goes field by field: what the newer answer leaves empty keeps its held value, so an answer can
// replace the version, owner name or capabilities but not clear them. The bounds differ: with
// "2.0.0" held as minApp, a newer "min_app": null empties it, while an answer without that key
// keeps "2.0.0".
ServerCompat ServerCompat::merge(const ServerCompat& newer) const
{
    ServerCompat out;
    out.version = newer.version ? newer.version : version;
    // An answer that names min_app at all (even as null) speaks for both bounds.
    out.minApp = newer.hasMinApp ? newer.minApp : minApp;
    out.maxApp = newer.hasMinApp ? newer.maxApp : maxApp;
    out.capabilities = newer.capabilities.isEmpty() ? capabilities : newer.capabilities;
    out.ownerName = newer.ownerName ? newer.ownerName : ownerName;
    out.hasMinApp = hasMinApp || newer.hasMinApp;
    return out;
}

CompatState CompatState::copyWith(std::optional<QString> newMinApp) const
{
    CompatState out = *this;
    out.tooOld = true;
    if (newMinApp)
        out.minApp = std::move(newMinApp);
    return out;
}

QDateTime AppCompat::kMinServerSince()
{
    // Fixed in UTC so that the deadline counted from it is the same instant in every time zone.
    return QDateTime(QDate(2026, 9, 30), QTime(0, 0), QTimeZone::utc());
}

// ---- rules ------------------------------------------------------------------------

bool appBelow(const QString& appVersion, const QString& minimum)
{
    return SemVer::tryParse(appVersion).has_value() && compareVersions(appVersion, minimum) < 0;
}

ServerFit serverFitFor(const ServerCompat& server, const AppCompat& app, const QString& appVersion,
                       const QDateTime& now)
{
    // An app above the server's maximum needs a server update at once, with no grace period. An
    // app version that doesn't parse skips this test.
    if (server.maxApp && SemVer::tryParse(appVersion) &&
        compareVersions(appVersion, *server.maxApp) > 0)
        return ServerFit{true, std::nullopt};
    // A missing or unparsable server version gets the benefit of the doubt. Against the default
    // minimum 1.1.0, a server at 1.0.9 fails and one at 1.1.0 passes.
    const bool recentEnough = !server.version || !SemVer::tryParse(*server.version) ||
                              compareVersions(*server.version, app.minServer) >= 0;
    // The set overload of contains asks for all required capabilities, so an empty requirement is
    // met by any server.
    if (recentEnough && server.capabilities.contains(app.requiredCaps))
        return ServerFit{};
    const QDateTime deadline = app.serverDeadline();
    // The comparison is strict: at the deadline itself the grace period is already over.
    if (now < deadline)
        return ServerFit{false, deadline};
    return ServerFit{true, std::nullopt};
}

// Gives at most one sentence, and the app's own shortfall comes before the server's. A server
// still in its grace period yields no note, because just needsUpdate is looked at and not the
// deadline.
std::optional<QString> compatNoteFor(const ServerCompat& server, const AppCompat& app,
                                     const QString& appVersion, const QDateTime& now,
                                     const QString& hint)
{
    if (server.minApp && appBelow(appVersion, *server.minApp)) {
        return QStringLiteral("This server needs Ombla ") + displayVersion(*server.minApp) +
               QStringLiteral(" or later. ") + hint;
    }
    if (serverFitFor(server, app, appVersion, now).needsUpdate) {
        return QStringLiteral("This server needs an update to work with this Ombla. You can "
                              "still sign in; the server owner can update it in Admin, Updates.");
    }
    return std::nullopt;
}

QString displayVersion(const QString& version)
{
    qsizetype cut = version.size();
    // Either mark may come first, so the smaller position is the cut. "2.0.0-rc.1+5" is cut at 5
    // and gives "2.0"; "1.2.3+a-b" is also cut at 5 and gives "1.2.3".
    for (QChar mark : {QLatin1Char('-'), QLatin1Char('+')}) {
        const qsizetype at = version.indexOf(mark);
        if (at >= 0)
            cut = std::min(cut, at);
    }
    const QString core = version.left(cut).trimmed();
    const QStringList parts = core.split(QLatin1Char('.'));
    if (parts.size() == 3 && parts[2] == QLatin1String("0"))
        return parts[0] + QLatin1Char('.') + parts[1];
    return core;
}

// ---- CompatController ---------------------------------------------------------------

CompatState CompatController::build(reg::Ref& ref)
{
    // The two watched values are not used; watching them rebuilds the state when the token or
    // server address changes, which drops the record and the too-old mark of the previous
    // connection. The user answer is listened to instead, because a rebuild on each answer would
    // discard the state that setServer merges into.
    ref.watch(serviceTokenProvider);
    ref.watch(prefsProvider, [](const AppPrefs& p) { return p.serverUrl; });
    // Every new answer of the user refresh carries the server's facts too.
    ref.listen(serviceMeAnswerProvider,
               [this](const std::optional<std::optional<Json>>&, const std::optional<Json>& next) {
                   if (next)
                       setServer(*next);
               });
    if (auto answer = ref.read(serviceMeAnswerProvider))
        return CompatState{ServerCompat::fromJson(*answer), false, std::nullopt};
    return CompatState{};
}

QString CompatController::_appVersion()
{
    return ref().read(deviceInfoProvider).appVersion;
}

void CompatController::setServer(const Json& map)
{
    const CompatState& s = state();
    const ServerCompat incoming = ServerCompat::fromJson(map);
    const ServerCompat merged = s.server ? s.server->merge(incoming) : incoming;
    bool tooOld = false;
    // The mark stays unless the answer proves the app new enough: a missing minimum or an
    // unparsable app version proves nothing. With app 2.3.0, a minimum of 2.4.0 keeps the mark and
    // 2.3.0 clears it.
    if (s.tooOld) {
        const QString app = _appVersion();
        tooOld = !merged.minApp || !SemVer::tryParse(app) || appBelow(app, *merged.minApp);
    }
    const std::optional<QString> minApp = merged.minApp ? merged.minApp : s.minApp;
    setState(CompatState{merged, tooOld, minApp});
}

// Sets the mark whatever the body holds. A body without a usable "min_app" leaves the known
// minimum in place, and the server record isn't touched.
void CompatController::appTooOld(const std::optional<Json>& body)
{
    std::optional<QString> minApp = state().minApp;
    if (body && body->is_object()) {
        auto text = json::toString(json::member(*body, "min_app"));
        if (text && !text->isEmpty())
            minApp = text;
    }
    setState(state().copyWith(minApp));
}

QCoro::Task<void> CompatController::refresh()
{
    // A call made while another is under way returns at once, without waiting for that one's
    // answer.
    if (m_refreshing)
        co_return;
    m_refreshing = true;
    // Taken before the await, because the controller may be destroyed while the request is
    // suspended. After the await no member may be touched until this has been checked.
    const auto life = m_life.watch();
    std::optional<Json> answer;
    try {
        auto api = ref().read(serviceApiProvider);
        auto asking = api->serverInfo();
        answer = co_await std::move(asking);
    } catch (const std::exception& e) {
        if (life)
            appLog().debug(QStringLiteral("compat"), QStringLiteral("refresh failed"),
                           Json{{"error", e.what()}});
    } catch (...) {
    }
    if (!life)
        co_return;
    // Reached after failures too, since both handlers fall through to here; otherwise one failed
    // request would block all later ones.
    m_refreshing = false;
    if (answer && mounted())
        setServer(*answer);
}

// ---- startCompat -----------------------------------------------------------------------

namespace {
void refreshNow(reg::Registry& registry)
{
    detach(registry.holder(compatProvider).refresh(), QStringLiteral("compat"));
}
} // namespace

CompatWatch startCompat(reg::Registry& registry, Broadcast<bool>& connectedChanges)
{
    // The listener below reacts to token changes, so a token already present at start needs its
    // own refresh.
    if (registry.read(serviceTokenProvider))
        refreshNow(registry);
    CompatWatch watch;
    watch.token = registry.listen(serviceTokenProvider,
                                  [&registry](const std::optional<std::optional<QString>>& prev,
                                              const std::optional<QString>& next) {
                                      // The outer optional is empty when there was no earlier
                                      // value, the inner one when there was no token. Going from
                                      // none to a token refreshes; replacing one token with
                                      // another does not. The registry is captured by reference
                                      // and has to outlive the watch.
                                      const bool had = prev && prev->has_value();
                                      if (next && !had)
                                          refreshNow(registry);
                                  });
    watch.connected = connectedChanges.listen([&registry](bool connected) {
        if (connected)
            refreshNow(registry);
    });
    return watch;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<CompatController> compatProvider("compatProvider");

const reg::ValueProvider<AppCompat> appCompatProvider("appCompatProvider",
                                                      [](reg::Ref&) { return AppCompat{}; });

// Hands out a function rather than a time, so each call reads the clock afresh instead of getting
// a cached moment.
const reg::ValueProvider<std::function<QDateTime()>>
    compatClockProvider("compatClockProvider", [](reg::Ref&) -> std::function<QDateTime()> {
        return []() {
            return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
        };
    });

const reg::ValueProvider<ServerFit> serverFitProvider("serverFitProvider", [](reg::Ref& ref) {
    // Selects just the record, so a change of the too-old mark alone doesn't rebuild this. Until a
    // record exists the server counts as fitting.
    const auto server = ref.watch(compatProvider, [](const CompatState& s) { return s.server; });
    if (!server)
        return ServerFit{};
    const auto app = ref.watch(appCompatProvider);
    const QString version = ref.watch(deviceInfoProvider).appVersion;
    const auto clock = ref.watch(compatClockProvider);
    return serverFitFor(*server, app, version, clock());
});

const reg::ValueProvider<bool>
    belowServerMinAppProvider("belowServerMinAppProvider", [](reg::Ref& ref) {
        const CompatState s = ref.watch(compatProvider);
        // A 426 outranks any version comparison, so it holds even when no minimum is known or the
        // app version doesn't parse.
        if (s.tooOld)
            return true;
        if (!s.minApp)
            return false;
        return appBelow(ref.watch(deviceInfoProvider).appVersion, *s.minApp);
    });

} // namespace ombla
