/*
 * Runs the server step of the sign-in page and the state the other steps share. A typed address
 * becomes a list of candidates, connectTask races them through fetchInfo, and the winner is saved
 * and shown before the page moves on. fetchInfo puts a time limit on each probe by letting the
 * probe and a timer settle one shared Limited state. The tasks run detached, so after each wait
 * they check a QPointer before touching the page. Members are changed first and changed() is
 * emitted afterwards, so the views read a consistent state.
 */
#include "ui/signin/sign_in_page.h"

#include "api/api_exception.h"
#include "core/async.h"
#include "core/scheduler.h"
#include "core/server_address.h"

#include <QUrl>

namespace ombla {

namespace {

constexpr qint64 kFetchLimitMs = 12'000;

// Indexed by the value of LoginStep, so the order and number of names must match that enum.
const char* const kStepNames[] = {"server", "signIn",     "join",    "forgot",
                                  "reset",  "resetAsked", "request", "requested"};

bool isDefault(const QString& url)
{
    return url == QString::fromLatin1(kDefaultServerUrl);
}

// The probe, or the page's own 12 s limit, whichever comes first.
struct Limited
{
    bool done = false;
    std::optional<ServerFacts> value;
    std::exception_ptr error;
    std::coroutine_handle<> waiter;
    Timer limit;

    // The first caller wins, and a later result is dropped. The probe is not stopped by the limit:
    // it runs on and its late answer ends here.
    void settle(std::optional<ServerFacts> v, std::exception_ptr e, bool fromLimit)
    {
        if (done)
            return;
        done = true;
        value = std::move(v);
        error = std::move(e);
        // When the limit itself calls, its timer has already fired and there is nothing to cancel.
        if (!fromLimit)
            limit.cancel();
        // The handle is cleared before resuming, so the waiting coroutine cannot be resumed twice.
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
    struct Awaiter
    {
        std::shared_ptr<Limited> state;
        // The probe may have settled before anyone waits; the waiter then goes straight on, since
        // no later settle would resume it.
        bool await_ready() const { return state->done; }
        void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
        void await_resume() const {}
    };
};

// Holds its own share of the state and passes every exception into it, so the failure reaches
// fetchInfo instead of the detached task.
QCoro::Task<void> runLimited(std::shared_ptr<Limited> state, QCoro::Task<ServerFacts> task)
{
    std::optional<ServerFacts> value;
    std::exception_ptr error;
    try {
        auto got = co_await std::move(task);
        value.emplace(std::move(got));
    } catch (...) {
        error = std::current_exception();
    }
    state->settle(std::move(value), std::move(error), false);
}

// True if at least one candidate got an HTTP answer, including the 200 "not_ombla" of
// fetchServerFacts. The page's own time limit carries no status and does not count.
bool answeredWithStatus(const ProbeFailure& failure)
{
    for (const auto& e : failure.errors()) {
        // An exception_ptr can only be inspected by throwing it again; other types are passed
        // over.
        try {
            std::rethrow_exception(e);
        } catch (const ApiException& a) {
            if (a.status())
                return true;
        } catch (...) {
        }
    }
    return false;
}

} // namespace

QString serverHost(const QString& address)
{
    const QUrl u(address);
    if (!u.isValid() || u.host().isEmpty())
        return address;
    const int port = u.port();
    const QString scheme = u.scheme().toLower();
    if (port >= 0 && !(scheme == QLatin1String("https") && port == 443) &&
        !(scheme == QLatin1String("http") && port == 80))
        return u.host() + u':' + QString::number(port);
    return u.host();
}

SignInPage::SignInPage(SignInPageSeams seams, QObject* parent)
    : QObject(parent), m_seams(std::move(seams))
{
    const AppPrefs prefs = m_seams.prefs();
    m_url = prefs.serverUrl;
    m_serverText = isDefault(m_url) ? QString() : m_url;
    // Someone with a recent server or a non-default address starts at sign-in; only an untouched
    // set-up starts at the address field.
    m_step = (!prefs.recentServers.isEmpty() || !isDefault(m_url)) ? LoginStep::signIn
                                                                   : LoginStep::server;
    // The saved name and icon stand in until a probe brings the real info. hasInfo() is therefore
    // already true here, while connected() is still false.
    for (const auto& r : prefs.recentServers) {
        if (r.url == m_url) {
            models::ServerInfo placeholder;
            placeholder.name = r.name;
            placeholder.icon = r.icon;
            m_info = placeholder;
            break;
        }
    }
    startInvites();
}

QString SignInPage::stepName() const
{
    return QString::fromLatin1(kStepNames[int(m_step)]);
}

void SignInPage::setServerText(const QString& text)
{
    if (text == m_serverText)
        return;
    m_serverText = text;
    emit changed();
}

QString SignInPage::serverName() const
{
    return m_info ? m_info->name : QStringLiteral("Ombla");
}

QVariant SignInPage::serverIcon() const
{
    return m_info ? m_info->qmlIcon() : QVariant();
}

QString SignInPage::setupOffer() const
{
    const QString name = m_info ? m_info->name : QStringLiteral("This server");
    return name +
           QStringLiteral(" is new: nobody has an account yet. Set it up to become its owner.");
}

QVariantList SignInPage::recents() const
{
    QVariantList out;
    for (const auto& r : m_seams.prefs().recentServers) {
        out << QVariantMap{{QStringLiteral("url"), r.url},
                           {QStringLiteral("name"), r.name},
                           {QStringLiteral("icon"), r.iconVariant()},
                           {QStringLiteral("host"), serverHost(r.url)}};
    }
    return out;
}

QString SignInPage::statusLine() const
{
    if (m_unreachable)
        return *m_unreachable;
    const QString host = serverHost(m_url);
    return m_connected ? host + QStringLiteral(" · connected") : host;
}

void SignInPage::go(int step, const QVariant& note)
{
    // The number comes from QML and is clamped before the cast: 12 becomes 7, the last step, so
    // stepName stays inside its table.
    m_step = LoginStep(std::clamp(step, 0, int(LoginStep::requested)));
    m_error.reset();
    m_note =
        note.isValid() && !note.isNull() ? std::optional<QString>(note.toString()) : std::nullopt;
    m_showPassword = false;
    emit changed();
}

void SignInPage::back()
{
    if (m_busy)
        return;
    switch (m_step) {
    case LoginStep::server:
        // Going forward from the server step needs a known server that already has an owner;
        // otherwise back does nothing.
        if (m_info && !m_setupNeeded)
            go(int(LoginStep::signIn));
        return;
    case LoginStep::signIn:
        return;
    case LoginStep::reset:
        go(int(LoginStep::forgot));
        return;
    default:
        go(int(LoginStep::signIn));
    }
}

void SignInPage::changeServer()
{
    m_serverText = isDefault(m_url) ? QString() : m_url;
    m_setupNeeded = false;
    go(int(LoginStep::server));
}

void SignInPage::clearSetupOffer()
{
    m_setupNeeded = false;
    emit changed();
}

void SignInPage::forget(const QString& url)
{
    // The change is a function from the current preferences to new ones, so it touches only the
    // recent list and keeps the other settings as they are at that moment.
    m_seams.updatePrefs([url](const AppPrefs& p) {
        AppPrefs next = p;
        next.recentServers.removeIf([&](const RecentServer& r) { return r.url == url; });
        return next;
    });
    emit recentsChanged();
}

void SignInPage::remember()
{
    RecentServer entry{m_url, serverName(), m_info ? m_info->icon : std::nullopt};
    m_seams.updatePrefs([entry](const AppPrefs& p) {
        AppPrefs next = p;
        next.recentServers = RecentServer::remember(p.recentServers, entry);
        return next;
    });
    emit recentsChanged();
}

void SignInPage::useServer(const QString& url)
{
    m_url = url;
    // Choosing the address already saved causes no write to the preferences.
    if (url != m_seams.prefs().serverUrl) {
        m_seams.updatePrefs([url](const AppPrefs& p) {
            AppPrefs next = p;
            next.serverUrl = url;
            return next;
        });
    }
}

QString SignInPage::host(const QString& url) const
{
    return serverHost(url);
}

QCoro::Task<ServerFacts> SignInPage::fetchInfo(QString url)
{
    auto state = std::make_shared<Limited>();
    // The state owns the timer, so a strong pointer in the timer's callback would be a cycle that
    // keeps both alive.
    std::weak_ptr<Limited> weak = state;
    state->limit = Timer::singleShot(kFetchLimitMs, [weak]() {
        if (auto s = weak.lock()) {
            s->settle(std::nullopt,
                      std::make_exception_ptr(
                          ApiException(std::nullopt, QStringLiteral("network"),
                                       QStringLiteral("Can't reach the Ombla server."))),
                      true);
        }
    });
    auto probe = m_seams.fetch(url);
    detach(runLimited(state, std::move(probe)), QStringLiteral("sign-in"));
    // Taken before the wait, since the page may be gone afterwards; the facts are still returned
    // then, only the note is skipped.
    QPointer<SignInPage> self(this);
    Limited::Awaiter wait{state};
    co_await wait;
    if (state->error)
        std::rethrow_exception(state->error);
    // Without an error the value is set, because settle receives one or the other.
    ServerFacts facts = std::move(*state->value);
    // Every successful probe sets the note, also one of a losing candidate.
    if (self && m_seams.compatNote)
        m_compatNote = m_seams.compatNote(facts.answer);
    co_return facts;
}

void SignInPage::connectServer(const QString& exact)
{
    if (m_busy)
        return;
    detach(connectTask(exact), QStringLiteral("sign-in"));
}

void SignInPage::refreshInfo()
{
    detach(refreshTask(), QStringLiteral("sign-in"));
}

QCoro::Task<void> SignInPage::refreshTask()
{
    QPointer<SignInPage> self(this);
    m_checking = true;
    emit changed();
    // A copy, so that the message below names the address that was probed even if m_url changes
    // during the wait.
    const QString url = m_url;
    std::optional<ServerFacts> facts;
    std::optional<ApiException> apiFailure;
    try {
        auto fetching = fetchInfo(url);
        auto got = co_await std::move(fetching);
        facts.emplace(std::move(got));
    } catch (const ApiException& e) {
        apiFailure = e;
    } catch (...) {
    }
    if (!self)
        co_return;
    m_checking = false;
    if (facts) {
        m_info = facts->info;
        m_unreachable.reset();
        m_connected = true;
    } else if (apiFailure && !apiFailure->status()) {
        m_unreachable = QStringLiteral("Can't reach %1 right now.").arg(serverHost(url));
    } else {
        m_unreachable.reset();
    }
    emit changed();
}

QCoro::Task<void> SignInPage::connectTask(QString exact)
{
    // Checked again here because the task can also be started directly, without connectServer. No
    // wait comes between this check and setting m_busy, so two attempts cannot overlap.
    if (m_busy)
        co_return;
    QPointer<SignInPage> self(this);
    const QString text = (exact.isEmpty() ? m_serverText : exact).trimmed();
    if (text.isEmpty()) {
        m_error = QStringLiteral("Enter the address of your Ombla server.");
        emit changed();
        co_return;
    }
    // An address given exactly, such as a recent server's, is probed alone as it stands; only
    // typed text is expanded into candidates.
    const QStringList candidates = exact.isEmpty() ? serverCandidates(text) : QStringList{text};
    if (candidates.isEmpty()) {
        m_error = QStringLiteral("That doesn't look like a server address. Try something like ") +
                  kExampleHost + u'.';
        emit changed();
        co_return;
    }
    m_busy = true;
    m_checking = true;
    m_error.reset();
    m_setupNeeded = false;
    emit changed();

    std::optional<std::pair<QString, ServerFacts>> won;
    std::optional<QString> failure;
    try {
        std::function<QCoro::Task<ServerFacts>(QString)> probe = [self](QString url) {
            return self->fetchInfo(std::move(url));
        };
        auto racing = probeFirst<ServerFacts>(candidates, probe);
        auto got = co_await std::move(racing);
        won.emplace(std::move(got));
    } catch (const ProbeFailure& f) {
        // The race fails as a whole only with the candidates' collected errors, and these decide
        // between "wrong kind of server" and "nothing there".
        failure = answeredWithStatus(f)
                      ? QStringLiteral("Something answered at that address, but it isn't a Ombla "
                                       "server (or it needs an update).")
                      : QStringLiteral("Can't reach a Ombla server at that address. Check it (and "
                                       "the port, if it has one), and that the server is running.");
    } catch (...) {
        // Anything else must not leave the page stuck busy.
        failure = somethingWentWrong();
    }
    if (!self)
        co_return;
    // Busy ends before any of the outcomes below, so no early return can leave the page locked.
    m_busy = false;
    m_checking = false;
    if (failure) {
        m_error = failure;
        emit changed();
        co_return;
    }
    try {
        // won holds a value here, because every way of not getting one has set failure and
        // returned.
        useServer(won->first);
    } catch (...) {
        // Saving the address failed: the page stays usable and says so.
        m_error = somethingWentWrong();
        emit changed();
        co_return;
    }
    m_serverText = won->first;
    m_info = won->second.info;
    // A server without an owner is saved and shown, but the page stays on this step and offers the
    // set-up instead of a sign-in.
    if (won->second.info.setupNeeded) {
        m_setupNeeded = true;
        emit changed();
        co_return;
    }
    m_connected = true;
    m_unreachable.reset();
    // Comes last because go() emits changed() for everything set above. Someone who came with an
    // invite continues to the join step.
    go(int(m_fromInvite ? LoginStep::join : LoginStep::signIn));
}

} // namespace ombla

#include "moc_sign_in_page.cpp"
