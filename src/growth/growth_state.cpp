/*
 * Holds the onboarding facts in memory and mirrors them to a JSON file. GrowthNotifier::build()
 * loads the file, and each later event copies the current state, edits the copy and hands it to
 * change(), which publishes and then saves it. fromJson() and toJson() define the file's format,
 * while toVariant() gives QML the same facts under its own key names.
 */
#include "growth/growth_state.h"

#include "api/models/model_reading.h"
#include "core/json_file.h"
#include "state/paths_entries.h"

#include <QVariantMap>

namespace ombla {

namespace rd = models::reading;
namespace wr = models::writing;

namespace {

// A JSON number truncated toward zero; a numeric text counts as nothing.
qint64 count(const Json& v)
{
    return v.is_number() ? rd::whole(v).value_or(0) : 0;
}

} // namespace

GrowthState GrowthState::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    const auto at = [&](const char* key) -> const Json& { return json::member(value, key); };
    GrowthState s;
    try {
        // These two are the strict reads: one of the wrong type discards the whole record,
        // counters included. A counter of the wrong type only falls back to 0 by itself.
        s.welcomeFrom = rd::strictText(at("welcome_from"), "welcome_from");
        s.welcomeServer = rd::strictText(at("welcome_server"), "welcome_server");
    } catch (const models::ModelReadError&) {
        return {};
    }
    s.arrivedViaInvite = rd::flag(at("arrived_via_invite"));
    s.referredSent = rd::flag(at("referred_sent"));
    s.goodSessions = count(at("good_sessions"));
    s.nudgeShown = count(at("nudge_shown"));
    if (const auto printed = rd::printedText(at("nudge_last_shown")))
        s.nudgeLastShown = rd::parseDateTime(*printed);
    s.nudgeDismissed = rd::flag(at("nudge_dismissed"));
    return s;
}

// The keys must match those in fromJson(); one renamed on a single side loses its saved value at
// the next start.
Json GrowthState::toJson() const
{
    Json out = Json::object();
    out["arrived_via_invite"] = arrivedViaInvite;
    out["referred_sent"] = referredSent;
    out["welcome_from"] = wr::nullable(welcomeFrom);
    out["welcome_server"] = wr::nullable(welcomeServer);
    out["good_sessions"] = goodSessions;
    out["nudge_shown"] = nudgeShown;
    out["nudge_last_shown"] = wr::nullable(nudgeLastShown);
    out["nudge_dismissed"] = nudgeDismissed;
    return out;
}

QVariant GrowthState::toVariant() const
{
    return QVariantMap{
        {QStringLiteral("arrivedViaInvite"), arrivedViaInvite},
        {QStringLiteral("referredSent"), referredSent},
        {QStringLiteral("welcomeFrom"), models::qmlOptional(welcomeFrom)},
        {QStringLiteral("welcomeServer"), models::qmlOptional(welcomeServer)},
        {QStringLiteral("goodSessions"), goodSessions},
        {QStringLiteral("nudgeShown"), nudgeShown},
        {QStringLiteral("nudgeLastShown"), models::qmlOptional(nudgeLastShown)},
        {QStringLiteral("nudgeDismissed"), nudgeDismissed},
        {QStringLiteral("referredForSetup"), referredForSetup()},
    };
}

GrowthState GrowthNotifier::build(reg::Ref& ref)
{
    // Cleared first, so that if the folder cannot be found change() sees an empty path and writes
    // nothing. If only the read fails, the path is already set and the next change writes the file
    // anew.
    m_path.clear();
    try {
        m_path = joinPath(ref.watch(appPathsProvider).root(), QString::fromLatin1(kFileName));
        const auto saved = JsonFile::readSync(m_path);
        return saved ? GrowthState::fromJson(*saved) : GrowthState{};
    } catch (...) {
        return {};
    }
}

// The way out for every event below. Callers pass a complete state, not a difference, since the
// file is rewritten whole.
void GrowthNotifier::change(GrowthState next)
{
    setState(next);
    if (m_path.isEmpty())
        return; // no application-support folder to keep the file in
    try {
        JsonFile::writeSync(m_path, next.toJson());
    } catch (...) {
        // A read-only folder or a full disk: the facts stay in memory.
    }
}

void GrowthNotifier::sessionFinished()
{
    GrowthState next = state();
    ++next.goodSessions;
    change(next);
}

void GrowthNotifier::joinedWithInvite(const std::optional<QString>& host,
                                      const std::optional<QString>& serverName)
{
    // Must be taken before the flag is set below, or joinFailed() would always restore true.
    m_arrivedBeforeJoin = state().arrivedViaInvite;
    GrowthState next = state();
    next.arrivedViaInvite = true;
    // A missing host becomes the empty text, not none: a welcomeFrom that has a value is what
    // marks the welcome as pending, and buildIntroStep() tests just that. The server name may stay
    // missing.
    next.welcomeFrom = host.value_or(QString());
    next.welcomeServer = serverName;
    change(next);
}

void GrowthNotifier::joinFailed()
{
    GrowthState next = state();
    // An installation that had not arrived by invite goes back to false; one that had stays true.
    // With no join in this run there is nothing to restore and the saved flag is left alone.
    if (m_arrivedBeforeJoin)
        next.arrivedViaInvite = *m_arrivedBeforeJoin;
    next.welcomeFrom.reset();
    next.welcomeServer.reset();
    change(next);
}

// Ends the pending welcome but keeps arrivedViaInvite, which referredForSetup() still needs.
void GrowthNotifier::welcomeSeen()
{
    GrowthState next = state();
    next.welcomeFrom.reset();
    next.welcomeServer.reset();
    change(next);
}

void GrowthNotifier::referredWasSent()
{
    GrowthState next = state();
    // From here on referredForSetup() is false, even if another invite is used later.
    next.referredSent = true;
    change(next);
}

void GrowthNotifier::nudgeShownNow(const QDateTime& time)
{
    GrowthState next = state();
    // Count and time change in one step, so they are published and saved together.
    ++next.nudgeShown;
    next.nudgeLastShown = time;
    change(next);
}

void GrowthNotifier::nudgeDismiss()
{
    GrowthState next = state();
    // No event here sets this back to false.
    next.nudgeDismissed = true;
    change(next);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<GrowthNotifier> growthProvider("growthProvider");

} // namespace ombla

#include "moc_growth_state.cpp"
