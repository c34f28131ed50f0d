/*
 * Holds the state of the dialog that picks people for a shared session. load() subscribes to the
 * registry's providers; a change there runs recompute(), which rebuilds the candidates, then
 * checkLoaded(), and changed() refreshes the QML properties and the row model. Server calls are
 * coroutines that carry the generation they started in, and reset() raises m_generation so that
 * late answers are dropped. The picks leave through finished(), either straight from invite() or
 * after the strangers check and, if needed, confirmStrangers().
 */
#include "ui/together/audience_picker.h"

#include "account/api_entries.h"
#include "api/models/group_words.h"
#include "core/app_log.h"
#include "core/async.h"
#include "services/circles.h"
#include "services/people_entries.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "services/together/invite_people.h"
#include "services/together/together_inputs.h"

#include <QPointer>

namespace ombla {

namespace {

const QString kPickerLog = QStringLiteral("audience");

// A list that failed to load reads as settled and empty.
template <typename Read> auto settledRead(Read read) -> decltype(read())
{
    // An exception from one provider would otherwise leave recompute() halfway, with some members
    // new and others old.
    try {
        return read();
    } catch (...) {
        return decltype(read())::failure(std::current_exception());
    }
}

bool sameIds(const QList<qint64>& a, const QList<qint64>& b)
{
    // Order does not matter, but the sizes must match too: {1, 1} and {1} are equal as sets and
    // still differ here.
    return a.size() == b.size() &&
           QSet<qint64>(a.begin(), a.end()) == QSet<qint64>(b.begin(), b.end());
}

} // namespace

AudiencePickerModel::AudiencePickerModel(QObject* parent) : QObject(parent)
{
    // The rows are rebuilt on each changed(), so a method that alters candidates, picks or the
    // query must emit it or the list stays stale. Connected in the constructor, this runs before
    // handlers attached later, which then find the rows up to date.
    connect(this, &AudiencePickerModel::changed, this,
            [this]() { m_rows.setItems(rows(), [](const AudienceRow& r) { return r.id; }); });
}

AudiencePickerModel::~AudiencePickerModel() = default;

reg::Registry* AudiencePickerModel::registry() const
{
    // A registry given through setRegistry() wins over the current one. The result can be null, so
    // callers test it.
    return m_registry ? m_registry : reg::Registry::current();
}

// ---- what is read --------------------------------------------------------------------

void AudiencePickerModel::watch()
{
    auto* r = registry();
    if (!r)
        return;
    // checkLoaded() must follow recompute(), because it judges the members that recompute() has
    // just filled.
    const auto again = [this](const auto&, const auto&) {
        recompute();
        checkLoaded();
        Q_EMIT changed();
    };
    m_subs.push_back(r->listen(socialProvider, again));
    m_subs.push_back(r->listen(togetherUserIdProvider, again));
    m_subs.push_back(r->listen(circlesProvider, again));
    m_subs.push_back(r->listen(connectionsProvider, again));
    m_subs.push_back(r->listen(connectionsByIdProvider, again));
    m_subs.push_back(r->listen(peopleProvider, again));
}

void AudiencePickerModel::recompute()
{
    auto* r = registry();
    if (!r)
        return;
    m_social = r->read(socialProvider);
    // 0 stands for a user who is not known yet; checkLoaded() and body() hold back until it
    // changes.
    m_me = r->read(togetherUserIdProvider).value_or(0);
    const auto circles = settledRead([r]() { return r->read(circlesProvider); });
    const auto connections = settledRead([r]() { return r->read(connectionsProvider); });
    const auto people = settledRead([r]() { return r->read(peopleProvider); });
    const auto byId = r->read(connectionsByIdProvider);

    // Value and loading flag are kept apart, so circles that are already there can be used while
    // loading still goes on.
    m_circles = circles.value.value_or(QList<models::Circle>{});
    m_circlesLoading = circles.isLoading();
    m_connectionsLoading = connections.isLoading();
    const auto conns = connections.value.value_or(QList<models::Connection>{});

    const QList<models::UserRef> known = invitablePeople(m_circles, m_me, conns);
    QList<models::UserRef> all = known;
    // Starting with the user's own id keeps them out of the search hits, and adding the known
    // people keeps a hit from listing someone twice.
    QSet<qint64> ids{m_me};
    for (const auto& p : known)
        ids.insert(p.id);
    for (const auto& p : m_found) {
        if (!ids.contains(p.id)) {
            ids.insert(p.id);
            all.append(p);
        }
    }
    // The candidates are rebuilt from scratch, while ticks live in m_picked by id and so outlast
    // the rebuild.
    m_candidates.clear();
    for (const models::UserRef& person : sortForInvite(all, byId)) {
        Candidate c{person, QString()};
        if (const auto it = byId.constFind(person.id); it != byId.constEnd()) {
            // Partner outranks the label's word, and a person without a connection entry keeps an
            // empty line.
            if (it->partner)
                c.line = QStringLiteral("Partner");
            else if (it->label && it->label->word && !it->label->word->isEmpty())
                c.line = *it->label->word;
        }
        m_candidates.push_back(std::move(c));
    }

    // Usernames from the search go in first, so that a connection's own username replaces them
    // where both exist.
    m_usernames = m_foundUsernames;
    for (const auto& c : conns) {
        if (!c.username.isEmpty())
            m_usernames.insert(c.user.id, c.username);
    }
    // Cleared each time so that people who have updated become invitable again. If the people
    // failed to load, the set stays empty and nobody is held back.
    m_needsUpdate.clear();
    for (const auto& p : people.value.value_or(QList<models::Person>{})) {
        if (p.updateNeeded)
            m_needsUpdate.insert(p.user.id);
    }
    m_knownEmpty = known.isEmpty();
    // The one-time preselection: a user who knows one person means them.
    if (!m_seeded && m_me != 0 && !known.isEmpty()) {
        // Set at the first non-empty list whatever its length. A list that later shrinks from
        // three people to one ticks nobody, and a person the user has unticked is not ticked
        // again.
        m_seeded = true;
        if (known.size() == 1 && !m_picked.contains(known.first().id))
            m_picked.append(known.first().id);
    }
}

void AudiencePickerModel::checkLoaded()
{
    // m_waiting is set only by load() and cleared below, so loaded() is emitted at most once per
    // load.
    if (!m_waiting)
        return;
    // Circles hold things up only while there are none to show, and connections only where the
    // server has them.
    const bool circlesPending = m_circlesLoading && m_circles.isEmpty();
    if (m_me == 0 || circlesPending || (m_social && m_connectionsLoading))
        return;
    m_waiting = false;
    // Set before the signal, so a handler of loaded() can already call invite().
    m_ready = true;
    Q_EMIT loaded();
}

std::optional<QString> AudiencePickerModel::usernameOf(qint64 id) const
{
    const auto it = m_usernames.constFind(id);
    return it == m_usernames.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QList<QString> AudiencePickerModel::knownUsernames() const
{
    QList<QString> out;
    for (const auto& c : m_candidates) {
        if (const auto u = usernameOf(c.user.id))
            out.append(*u);
    }
    return out;
}

QList<qint64> AudiencePickerModel::invitableMatches() const
{
    QList<qint64> out;
    // Keeps the candidates' order, so the first match taken by enter() is the topmost invitable
    // row on screen.
    for (const auto& c : m_candidates) {
        if (!m_needsUpdate.contains(c.user.id) &&
            matchesInviteQuery(c.user, usernameOf(c.user.id), m_query))
            out.append(c.user.id);
    }
    return out;
}

// ---- what is shown -------------------------------------------------------------------

QString AudiencePickerModel::hint() const
{
    return m_social ? QStringLiteral("Type a name or username") : QStringLiteral("Type a name");
}

bool AudiencePickerModel::searchShown() const
{
    // A single candidate leaves nothing to narrow, but with connections the search can also find
    // people beyond the list.
    return m_candidates.size() > 1 || m_social;
}

QList<AudienceRow> AudiencePickerModel::rows() const
{
    QList<AudienceRow> out;
    for (const auto& c : m_candidates) {
        if (!matchesInviteQuery(c.user, usernameOf(c.user.id), m_query))
            continue;
        const bool old = m_needsUpdate.contains(c.user.id);
        // The update notice takes the place of the relationship line, and the row stays visible
        // though it cannot be ticked.
        out.append(
            AudienceRow{c.user.id, c.user,
                        old ? c.user.name() + QStringLiteral(" needs to update Ombla") : c.line,
                        m_picked.contains(c.user.id), old});
    }
    return out;
}

QVariantList AudiencePickerModel::chips() const
{
    QVariantList out;
    for (const auto& c : inviteCircleChips(m_circles, m_me)) {
        const QString emoji = c.emoji && !c.emoji->isEmpty() ? *c.emoji : QStringLiteral("👥");
        // A chip is lit only while the ticks match exactly what it would pick now. Unticking one
        // member turns it off although m_pickedCircle stays set.
        const bool selected = m_pickedCircle && m_pickedCircle->id == c.id &&
                              sameIds(m_picked, circleChipPick(c, m_me, m_needsUpdate));
        out.append(QVariantMap{{QStringLiteral("id"), c.id},
                               {QStringLiteral("label"), emoji + QLatin1Char(' ') + c.name},
                               {QStringLiteral("selected"), selected}});
    }
    return out;
}

QString AudiencePickerModel::body() const
{
    // Until the signed-in user is known their own entry cannot be told from
    // the others' (a circle's chip would pick them too).
    if (m_me == 0 ||
        (m_candidates.empty() && (m_circlesLoading || (m_social && m_connectionsLoading))))
        return QStringLiteral("spinner");
    // With no candidates, an offered request or its reply still needs the list view rather than
    // the empty text.
    if (!m_candidates.empty() || requestShown() || m_reply)
        return QStringLiteral("list");
    return QStringLiteral("empty");
}

QString AudiencePickerModel::emptyText() const
{
    return m_social ? QStringLiteral("Nobody to invite yet. Type the exact username of someone on "
                                     "this server to connect first.")
                    : QStringLiteral("Nobody to invite yet.");
}

QString AudiencePickerModel::noMatchLine() const
{
    if (m_candidates.empty() || requestShown() || !rows().isEmpty())
        return {};
    if (m_lastSearched == m_query.trimmed() || !m_social)
        return QStringLiteral("No one by that name.");
    return QStringLiteral("Looking…");
}

bool AudiencePickerModel::requestShown() const
{
    // A reply hides the offer until setQuery() gets a different text and clears the reply.
    return m_social && !m_reply && requestOffered(m_query, knownUsernames());
}

QString AudiencePickerModel::requestTitle() const
{
    return QStringLiteral("Send a request to \"") + m_query.trimmed() + QLatin1Char('"');
}

QString AudiencePickerModel::footer() const
{
    if (m_picked.isEmpty())
        return QStringLiteral("Pick who to invite.");
    QStringList names;
    // Names follow the order of the list, not the order in which they were ticked.
    for (const auto& c : m_candidates) {
        if (m_picked.contains(c.user.id))
            names.append(c.user.name());
    }
    return models::groupNames(names, 3);
}

// ---- what the user does --------------------------------------------------------------

void AudiencePickerModel::load()
{
    // The reset drops the subscriptions and answers of an earlier load, so calling load() twice
    // does not stack them.
    reset();
    m_waiting = true;
    watch();
    // If everything is already available, loaded() is emitted before load() returns, so connect to
    // it first.
    recompute();
    checkLoaded();
    Q_EMIT changed();
}

void AudiencePickerModel::setQuery(const QString& query)
{
    // Returning early for the same text keeps a shown reply and a search that is about to start.
    if (query == m_query)
        return;
    m_query = query;
    m_reply.reset();
    // Each edit restarts the delay: with changes at 0, 100 and 200 ms, one search starts at 450
    // ms, for the last text.
    m_searchTimer.cancel();
    const QString text = query.trimmed();
    if (text.size() >= 2 && m_social) {
        const quint64 generation = m_generation;
        m_searchTimer = Timer::singleShot(kSearchDelayMs, [this, text, generation]() {
            detach(_search(text, generation), kPickerLog);
        });
    }
    Q_EMIT changed();
}

QCoro::Task<void> AudiencePickerModel::_search(QString text, quint64 generation)
{
    // The model can be destroyed while the coroutine waits. The pointer then turns null and has to
    // be tested before any member is touched. The text is taken by value for the same reason: it
    // must outlive the caller.
    QPointer<AudiencePickerModel> self(this);
    auto* r = registry();
    const auto api = r ? r->read(apiProvider) : nullptr;
    if (!api)
        co_return;
    Json answer;
    try {
        answer = co_await api->searchPeople(text);
    } catch (const std::exception&) {
        // A failed search changes nothing.
        co_return;
    }
    // Only the answer for the text on screen counts, and only while open.
    if (!self || self->m_generation != generation || self->m_query.trimmed() != text)
        co_return;
    // Recorded even when the answer holds nobody or is malformed, which lets noMatchLine() move on
    // from "Looking…".
    self->m_lastSearched = text;
    const auto items = answer.is_object() ? answer.find("items") : answer.end();
    if (items != answer.end() && items->is_array()) {
        for (const Json& item : *items) {
            if (!item.is_object())
                continue;
            const auto connected = item.find("connected");
            const auto user = item.find("user");
            // The type checks come before get<bool>(), which throws on anything but a boolean. An
            // entry without a clear "connected": true is skipped.
            if (connected == item.end() || !connected->is_boolean() || !connected->get<bool>() ||
                user == item.end() || !user->is_object())
                continue;
            const models::UserRef person = models::UserRef::fromJson(*user);
            if (person.id == 0)
                continue;
            // Hits pile up over successive searches until reset(), so a person ticked from one
            // search is still a candidate after the text changes. A repeated hit replaces the
            // older entry in place.
            const auto same = std::find_if(self->m_found.begin(), self->m_found.end(),
                                           [&person](const auto& p) { return p.id == person.id; });
            if (same == self->m_found.end())
                self->m_found.append(person);
            else
                *same = person;
            const auto username = item.find("username");
            if (username != item.end() && username->is_string())
                self->m_foundUsernames.insert(person.id,
                                              QString::fromStdString(username->get<std::string>()));
        }
    }
    // Merges the new hits into the candidates and usernames before changed() rebuilds the rows
    // from them.
    self->recompute();
    Q_EMIT self->changed();
}

void AudiencePickerModel::toggle(qint64 userId)
{
    if (m_needsUpdate.contains(userId))
        return;
    if (m_picked.contains(userId))
        m_picked.removeAll(userId);
    else
        m_picked.append(userId);
    Q_EMIT changed();
}

void AudiencePickerModel::tapChip(qint64 circleId)
{
    const auto chipCircles = inviteCircleChips(m_circles, m_me);
    const auto it = std::find_if(chipCircles.begin(), chipCircles.end(),
                                 [circleId](const auto& c) { return c.id == circleId; });
    if (it == chipCircles.end())
        return;
    const QList<qint64> members = circleChipPick(*it, m_me, m_needsUpdate);
    const bool all = std::all_of(members.begin(), members.end(),
                                 [this](qint64 id) { return m_picked.contains(id); });
    // A second tap takes away only the circle's own members, while a first tap replaces the whole
    // selection. With 5 ticked, tapping a circle of 2 and 3 gives {2, 3}; ticking 7 and tapping
    // again leaves {7}.
    if (m_pickedCircle && m_pickedCircle->id == circleId && all) {
        for (qint64 id : members)
            m_picked.removeAll(id);
        m_pickedCircle.reset();
    } else {
        m_picked = members;
        m_pickedCircle = *it;
    }
    Q_EMIT changed();
}

void AudiencePickerModel::enter()
{
    const QList<qint64> matches = invitableMatches();
    if (!m_query.trimmed().isEmpty() && !matches.isEmpty()) {
        // A match that is already ticked stays ticked, since Enter only adds.
        if (!m_picked.contains(matches.first()))
            m_picked.append(matches.first());
        setQuery(QString());
        Q_EMIT changed();
        Q_EMIT queryCleared();
        return;
    }
    // Reached with a blank query, and also when the text matches nobody who can be invited.
    invite();
}

void AudiencePickerModel::invite()
{
    // m_inviting swallows a second press while the strangers check is still running.
    if (m_picked.isEmpty() || m_inviting || !m_ready)
        return;
    // One invited person has no other guest to be a stranger to, so the check needs at least two.
    if (m_picked.size() > 1 && m_social) {
        m_inviting = true;
        detach(_invite(m_picked, m_generation), kPickerLog);
        return;
    }
    finish();
}

QCoro::Task<void> AudiencePickerModel::_invite(QList<qint64> picked, quint64 generation)
{
    QPointer<AudiencePickerModel> self(this);
    auto* r = registry();
    const auto api = r ? r->read(apiProvider) : nullptr;
    QStringList pairs;
    // Without an API the pairs stay empty and the invitation goes ahead, as it does after a failed
    // check.
    if (api) {
        try {
            pairs = strangerPairs(co_await api->checkTogether(picked));
        } catch (const std::exception& e) {
            // A failed check lets the invitation go ahead.
            appLog().info(kPickerLog, QStringLiteral("the strangers check failed"),
                          Json{{"error", e.what()}});
        }
    }
    // Tested before m_inviting is cleared: after a reset() that flag may already belong to a newer
    // invitation.
    if (!self || self->m_generation != generation)
        co_return;
    self->m_inviting = false;
    // The flow stops at the question and continues only through confirmStrangers(). m_inviting is
    // already false, so the user can change the picks and press Invite again, which starts a new
    // check.
    if (!pairs.isEmpty()) {
        Q_EMIT self->strangersFound(models::groupNames(pairs, 2) +
                                    QStringLiteral(" aren't connected. They'll see each other's "
                                                   "name and picture in this session, and "
                                                   "nothing more."));
        co_return;
    }
    self->finish();
}

void AudiencePickerModel::confirmStrangers()
{
    // Goes straight to finish() without asking again. The state is tested anew because a reset()
    // may have emptied the picks while the question was open.
    if (m_ready && !m_picked.isEmpty())
        finish();
}

void AudiencePickerModel::finish()
{
    // Does not reset the model; ready and the picks stay as they are until reset() or the next
    // load().
    Q_EMIT finished(QVariant::fromValue(audienceFor(m_picked, m_pickedCircle, m_me)));
}

void AudiencePickerModel::sendRequest()
{
    if (!requestShown() || m_requesting)
        return;
    m_requesting = true;
    // Emitted before the request starts, so the view can show that it is under way.
    Q_EMIT changed();
    detach(_request(m_query.trimmed(), m_generation), kPickerLog);
}

QCoro::Task<void> AudiencePickerModel::_request(QString text, quint64 generation)
{
    QPointer<AudiencePickerModel> self(this);
    auto* r = registry();
    if (!r)
        co_return;
    const auto [failure, message] = co_await r->holder(peopleActionsProvider).request(text);
    if (!self || self->m_generation != generation)
        co_return;
    self->m_requesting = false;
    // A failure text wins over a message. With neither, the sentence leaves open whether such a
    // user exists, and it names the text that was sent, not what the field holds now.
    self->m_reply = failure   ? *failure
                    : message ? *message
                              : QStringLiteral("If someone called ") + text +
                                    QStringLiteral(" is here, they'll get your request.");
    Q_EMIT self->changed();
}

void AudiencePickerModel::reset()
{
    // From here on, coroutines still waiting fail their generation check and leave the cleared
    // state alone.
    ++m_generation;
    m_subs.clear();
    // Cancelled as well, since a pending timer would otherwise still send its search after the
    // dialog has closed.
    m_searchTimer.cancel();
    m_waiting = false;
    m_ready = false;
    m_candidates.clear();
    m_circles.clear();
    m_usernames.clear();
    m_needsUpdate.clear();
    m_query.clear();
    m_picked.clear();
    m_pickedCircle.reset();
    // Lets the next load() preselect a sole known person again.
    m_seeded = false;
    m_found.clear();
    m_foundUsernames.clear();
    m_lastSearched.clear();
    m_reply.reset();
    m_requesting = false;
    m_inviting = false;
    Q_EMIT changed();
}

} // namespace ombla

#include "moc_audience_picker.cpp"
