/*
 * Builds what the privacy settings rows show and sends the user's picks to be saved. Static tables
 * hold the rows and their choices, free functions turn stored values into shown values, changes
 * and texts, and two QObject classes expose the results to QML. Data flows from the registry: a
 * provider notifies a listener, _refresh reads the current values again, and changed() makes bound
 * views re-read the properties. A pick travels the other way, through _save and the saver, and
 * never writes m_settings itself.
 */
#include "ui/people/privacy_view.h"

#include "core/async.h"
#include "services/people_entries.h"

namespace ombla {

namespace {

QVariantList _choicesVariant(const QList<PrivacyChoice>& choices)
{
    QVariantList out;
    for (const PrivacyChoice& c : choices)
        out << QVariantMap{{QStringLiteral("value"), c.value}, {QStringLiteral("label"), c.label}};
    return out;
}

// Both lists are function-local statics, so the returned reference stays valid and callers need no
// copy.
const QList<PrivacyChoice>& _choicesOf(const PrivacyRowSpec& row)
{
    return row.replay ? replayChoices() : audienceChoices();
}

} // namespace

const QList<PrivacyChoice>& audienceChoices()
{
    static const QList<PrivacyChoice> choices = {
        {QStringLiteral("connections"), QStringLiteral("Your people")},
        {QStringLiteral("partner"), QStringLiteral("Only your partner")},
        {QStringLiteral("nobody"), QStringLiteral("Nobody")},
    };
    return choices;
}

const QList<PrivacyChoice>& replayChoices()
{
    static const QList<PrivacyChoice> choices = {
        {QStringLiteral("following"), QStringLiteral("People you follow")},
        {QStringLiteral("together"), QStringLiteral("People you watched it with")},
        {QStringLiteral("nobody"), QStringLiteral("Nobody")},
    };
    return choices;
}

// The first string identifies the row to pick(), the second is the key written to the privacy
// object. They are separate because they can differ beyond the prefix: "privacy-replay" writes
// "replay_from". The last flag selects the replay choices, and also where storedPrivacyValue reads
// from.
const QList<PrivacyRowSpec>& privacyRows()
{
    static const QList<PrivacyRowSpec> rows = {
        {QStringLiteral("privacy-place"), QStringLiteral("place"),
         QStringLiteral("City, time and weather"),
         QStringLiteral("For the clocks people add for you."), QStringLiteral("place"), false},
        {QStringLiteral("privacy-online"), QStringLiteral("online"),
         QStringLiteral("When you're online"), QStringLiteral("The green dot next to your name."),
         QStringLiteral("circle"), false},
        {QStringLiteral("privacy-downloads"), QStringLiteral("downloads"),
         QStringLiteral("Your downloads"), QStringLiteral("What's ready to watch on your devices."),
         QStringLiteral("download_done"), false},
        {QStringLiteral("privacy-activity"), QStringLiteral("activity"),
         QStringLiteral("What you watch, rate and list"),
         QStringLiteral("Your list, ratings, reactions and what you finished."),
         QStringLiteral("visibility"), false},
        {QStringLiteral("privacy-invites_from"), QStringLiteral("invites_from"),
         QStringLiteral("Who can invite you"), QStringLiteral("To Watch Together and movie dates."),
         QStringLiteral("mail"), false},
        {QStringLiteral("privacy-replay"), QStringLiteral("replay_from"),
         QStringLiteral("Replay reactions from"),
         QStringLiteral("Their saved reactions pop up while you watch."),
         QStringLiteral("add_reaction"), true},
    };
    return rows;
}

QString shownChoice(const QString& value, const QList<PrivacyChoice>& choices)
{
    for (const PrivacyChoice& c : choices) {
        if (c.value == value)
            return value;
    }
    // A stored value outside the list, such as one that belongs to the other set of choices, falls
    // back to the first entry, so a row still shows a selection. An empty list gives a null
    // string, which keeps front() from being called on it.
    return choices.isEmpty() ? QString() : choices.front().value;
}

std::optional<Json> privacyPick(const QString& privacyKey, const QString& stored,
                                const QString& picked)
{
    // The comparison uses the stored value, not the shown one. If "following" were stored for
    // "place", the row would show "connections", and picking "connections" would still send
    // {"place": "connections"}.
    if (picked == stored)
        return std::nullopt;
    return Json{{privacyKey.toStdString(), picked.toStdString()}};
}

QString storedPrivacyValue(const PrivacySettings& settings, const PrivacyRowSpec& row)
{
    // The replay value has a field of its own in the settings; the other rows are looked up by
    // their privacy key.
    return row.replay ? settings.replayFrom : settings.audience(row.privacyKey);
}

QString byUsernameSubtitle(bool on)
{
    return on ? QStringLiteral("People who know your username can ask to connect.")
              : QStringLiteral("Nobody can ask to connect by typing your username.");
}

QString yourPeopleSubtitle(std::optional<int> connections, int incoming)
{
    QStringList parts;
    // A known count of zero still gives "0 people"; only an unknown count leaves the part out.
    // With 3 connections and 2 requests the result is "3 people · 2 waiting for you".
    if (connections)
        parts << (*connections == 1 ? QStringLiteral("1 person")
                                    : QStringLiteral("%1 people").arg(*connections));
    if (incoming > 0)
        parts << QStringLiteral("%1 waiting for you").arg(incoming);
    return parts.isEmpty() ? QStringLiteral("Who you see, and who sees you.")
                           : parts.join(QStringLiteral(" · "));
}

// ---- PrivacyAudienceState ------------------------------------------------------

PrivacyAudienceState::PrivacyAudienceState(QObject* parent) : QObject(parent)
{
    if (auto* r = reg::Registry::current()) {
        // One callback serves both providers and ignores the values passed in, because _refresh
        // reads both providers anyway. It captures this, so the subscriptions are kept in a member
        // rather than outliving the constructor on their own.
        auto again = [this](const auto&, const auto&) { _refresh(); };
        m_subs.push_back(r->listen(privacyV2Provider, again));
        m_subs.push_back(r->listen(privacySettingsProvider, again));
    }
    // The first fill runs even without a registry; the row set is then hidden and the settings are
    // defaults.
    _refresh();
}

PrivacyAudienceState::~PrivacyAudienceState() = default;

void PrivacyAudienceState::_refresh()
{
    auto* r = reg::Registry::current();
    m_shown = r && r->read(privacyV2Provider);
    m_settings = r ? r->read(privacySettingsProvider) : PrivacySettings{};
    Q_EMIT changed();
}

QVariantList PrivacyAudienceState::rows() const
{
    QVariantList out;
    for (const PrivacyRowSpec& row : privacyRows()) {
        // The same list supplies the menu and the check in shownChoice, so "shown" is one of the
        // values offered in "choices".
        const QList<PrivacyChoice>& choices = _choicesOf(row);
        out << QVariantMap{
            {QStringLiteral("key"), row.key},
            {QStringLiteral("title"), row.title},
            {QStringLiteral("subtitle"), row.subtitle},
            {QStringLiteral("icon"), row.icon},
            {QStringLiteral("choices"), _choicesVariant(choices)},
            {QStringLiteral("shown"), shownChoice(storedPrivacyValue(m_settings, row), choices)},
        };
    }
    return out;
}

QString PrivacyAudienceState::infoTitle() const
{
    return QStringLiteral("What the owner can see");
}

QString PrivacyAudienceState::infoText() const
{
    return QStringLiteral("The server owner can see what's watched on this server, to run it. "
                          "They don't get your clocks, feed or online dot unless you connect.");
}

// An unknown row key does nothing. The search ends at the first matching row, whether or not its
// value changed.
void PrivacyAudienceState::pick(const QString& rowKey, const QString& value)
{
    for (const PrivacyRowSpec& row : privacyRows()) {
        if (row.key != rowKey)
            continue;
        if (auto change = privacyPick(row.privacyKey, storedPrivacyValue(m_settings, row), value))
            _save(std::move(*change));
        return;
    }
}

void PrivacyAudienceState::setByUsername(bool on)
{
    // Setting the stored value again sends nothing, so a switch that merely echoes the current
    // state causes no save.
    if (on != m_settings.byUsername)
        _save(Json{{"by_username", on}});
}

void PrivacyAudienceState::_save(Json changes)
{
    // The save runs detached because the callers are plain methods invoked from QML and cannot
    // await it. The QPointer lets the coroutine notice that this object was destroyed in the
    // meantime.
    detach(_saving(QPointer<PrivacyAudienceState>(this), std::move(changes)),
           QStringLiteral("privacy"));
}

// Static, with self passed as a parameter, so the coroutine frame holds its own guarded pointer
// instead of relying on an implicit this that may dangle after the await.
QCoro::Task<void> PrivacyAudienceState::_saving(QPointer<PrivacyAudienceState> self, Json changes)
{
    auto* r = reg::Registry::current();
    if (!r)
        co_return;
    // The saver is kept in a local, which lives in the coroutine frame until the await is over, so
    // a task that still uses the callable's captures finds them alive.
    const PrivacySaver save = r->read(privacySaverProvider);
    auto saving = save(std::move(changes));
    const std::optional<QString> sentence = co_await std::move(saving);
    // The view can be gone by the time the save ends. This check has to stay between the await and
    // the first use of a member.
    if (!self)
        co_return;
    // Only the error is updated here; new settings arrive through the listeners.
    self->m_error = sentence.value_or(QString());
    Q_EMIT self->changed();
}

// ---- YourPeopleState ------------------------------------------------------------

YourPeopleState::YourPeopleState(QObject* parent) : QObject(parent)
{
    if (auto* r = reg::Registry::current()) {
        auto again = [this](const auto&, const auto&) { _refresh(); };
        m_subs.push_back(r->listen(connectionsProvider, again));
        m_subs.push_back(r->listen(incomingRequestCountProvider, again));
    }
    _refresh();
}

YourPeopleState::~YourPeopleState() = default;

void YourPeopleState::_refresh()
{
    auto* r = reg::Registry::current();
    // Stays empty until the connections entry has a value, which keeps "not known yet" apart from
    // "no connections".
    std::optional<int> connections;
    int incoming = 0;
    if (r) {
        const auto list = r->read(connectionsProvider);
        if (list.value)
            connections = static_cast<int>(list.value->size());
        incoming = r->read(incomingRequestCountProvider);
    }
    const QString next = yourPeopleSubtitle(connections, incoming);
    // Different inputs can give the same text, so changed() is emitted only when the subtitle
    // itself differs.
    if (next == m_subtitle)
        return;
    m_subtitle = next;
    Q_EMIT changed();
}

} // namespace ombla

#include "moc_privacy_view.cpp"
