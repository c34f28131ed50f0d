/*
 * Runs the set-up wizard as a small state machine: m_step picks the texts, and next() and back()
 * pick the action for it. Steps that need the server run as detached coroutines that set m_busy,
 * wait on a seam, and then end in go(), which moves on, or fail(), which stays with a sentence.
 * Scanning runs beside this without m_busy: startScan() leads to a timer that calls refreshScan()
 * until the scan has stopped. The view follows everything through the one changed() signal.
 */
#include "ui/setup/setup_page.h"

#include "api/api_exception.h"
#include "core/async.h"
#include "core/time_zones.h"

#include <QDateTime>
#include <QPointer>

namespace ombla {

namespace {

// Indexed by the value of SetupStep, so the order and number of entries must match the enum.
const char* const kStepNames[] = {"server", "code", "owner", "library", "keys", "invite", "done"};

struct StepTexts
{
    const char* heading;
    const char* lead;
    const char* next;
};

// Also indexed by SetupStep; a new step needs its row at the same position here, or later steps
// show the wrong texts.
const StepTexts kTexts[] = {
    {"Set up a new server", "Where is it? Use the address you'd open in a browser.", "Continue"},
    {"Enter the setup code",
     "The server prints a one-time code like FMYEM-8YWG-L7WN to its log when it starts (docker "
     "logs).",
     "Continue"},
    {"Create your account",
     "You'll be the owner: you can manage everything and invite your people.", "Create account"},
    {"Your library", "These are the folders the server can see. A scan adds everything in them.",
     "Continue"},
    {"API keys",
     "Optional, and you can add them later in Admin → Settings. TMDB brings posters, cast and "
     "descriptions.",
     "Save and continue"},
    {"Invite your people",
     "Make an invite code (or QR) for each person. They join from the app with \"Have an invite "
     "code?\".",
     "Continue"},
    {"You're all set", "Everything else lives in Admin, from your account menu.", "Start watching"},
};

constexpr int kMaxSuggestions = 8;

} // namespace

QStringList matchZones(const QStringList& names, const QString& typed)
{
    // "New Y" turns into "new_y" and so finds "America/New_York". Matches keep the order of the
    // given list, and the search ends at the eighth.
    QString query = typed.toLower();
    query.replace(u' ', u'_');
    if (query.size() < 2)
        return {};
    QStringList out;
    for (const QString& name : names) {
        if (name.toLower().contains(query)) {
            out << name;
            if (out.size() == kMaxSuggestions)
                break;
        }
    }
    return out;
}

SetupPage::SetupPage(SetupPageSeams seams, QObject* parent)
    : QObject(parent), m_seams(std::move(seams))
{
    m_serverText = m_seams.prefs ? m_seams.prefs().serverUrl : QString();
    // Only a first suggestion; with no zone found the field starts empty, which createOwner()
    // accepts.
    if (m_seams.localZone)
        m_timeZone = m_seams.localZone().value_or(QString());
}

QString SetupPage::stepName() const
{
    return QString::fromLatin1(kStepNames[int(m_step)]);
}

QString SetupPage::heading() const
{
    return QString::fromUtf8(kTexts[int(m_step)].heading);
}

QString SetupPage::lead() const
{
    return QString::fromUtf8(kTexts[int(m_step)].lead);
}

QString SetupPage::nextLabel() const
{
    return QString::fromUtf8(kTexts[int(m_step)].next);
}

QString SetupPage::backLabel() const
{
    switch (m_step) {
    case SetupStep::server:
        return m_alreadySetUp ? QStringLiteral("Sign in instead")
                              : QStringLiteral("Back to sign in");
    case SetupStep::code:
    case SetupStep::owner:
        return QStringLiteral("Back");
    case SetupStep::keys:
        return QStringLiteral("Skip for now");
    // Library, invite and done have no back button, and back() ignores those steps too.
    default:
        return {};
    }
}

QVariant SetupPage::error() const
{
    if (!m_error || m_step == SetupStep::done)
        return {};
    return *m_error;
}

bool SetupPage::signedIn() const
{
    return m_seams.signedIn && m_seams.signedIn();
}

QVariantList SetupPage::folders() const
{
    QVariantList out;
    // There are no rows until checkServer() has stored a status.
    if (!m_status)
        return out;
    const auto row = [&out](const QString& path, qint64 count, const char* kind) {
        out << QVariantMap{
            {QStringLiteral("path"), path},
            {QStringLiteral("count"), QString::number(count) + u' ' + QString::fromLatin1(kind)}};
    };
    for (const QString& p : m_status->movieRoots)
        row(p, m_status->moviesFiles, "movie files");
    for (const QString& p : m_status->tvRoots)
        row(p, m_status->tvFiles, "episode files");
    return out;
}

QString SetupPage::scanLine() const
{
    if (!m_scan)
        return {};
    // A running scan is reported before any error, and an error before the finished count, so a
    // failed scan never reads as finished.
    if (m_scan->running) {
        return QStringLiteral("Scanning… %1 of %2").arg(m_scan->done).arg(m_scan->total);
    }
    if (m_scan->lastError)
        return QStringLiteral("The scan failed: ") + *m_scan->lastError;
    return QStringLiteral("Scan finished: %1 added.").arg(m_scan->added);
}

double SetupPage::scanFraction() const
{
    if (!m_scan)
        return 0;
    // A stopped scan fills the bar, also when it failed.
    if (!m_scan->running)
        return 1;
    // 30 of 120 gives 0.25. While the total is still 0 the bar stays empty instead of dividing by
    // zero.
    return m_scan->total > 0 ? double(m_scan->done) / double(m_scan->total) : 0;
}

QString SetupPage::scanButtonLabel() const
{
    return m_scan && m_scan->running ? QStringLiteral("Scanning…") : QStringLiteral("Scan now");
}

bool SetupPage::canScan() const
{
    return !(m_scan && m_scan->running) && signedIn();
}

void SetupPage::setField(QString& field, const QString& value)
{
    if (field == value)
        return;
    field = value;
    emit changed();
}

void SetupPage::setKeys(const QString& tmdb, const QString& omdb, const QString& subtitles)
{
    m_tmdbKey = tmdb;
    m_omdbKey = omdb;
    m_subtitlesKey = subtitles;
    emit changed();
}

// Changes the step and drops the old step's error before the single changed(), so the view never
// shows that sentence under the new heading.
void SetupPage::go(SetupStep step)
{
    m_step = step;
    m_error.reset();
    emit changed();
}

// Ends the busy state but leaves m_step alone, so the user can correct the input and press the
// button again.
void SetupPage::fail(const QString& sentence)
{
    m_busy = false;
    m_error = sentence;
    emit changed();
}

QStringList SetupPage::zoneSuggestions(const QString& typed) const
{
    // matchZones() would refuse such short text too; checking here saves fetching the whole zone
    // list.
    if (typed.size() < 2)
        return {};
    return matchZones(allTimeZoneNames(), typed);
}

void SetupPage::next()
{
    if (m_busy)
        return;
    switch (m_step) {
    case SetupStep::server:
        detach(checkServer(), QStringLiteral("setup"));
        return;
    case SetupStep::code:
        checkCode();
        return;
    case SetupStep::owner:
        detach(createOwner(), QStringLiteral("setup"));
        return;
    case SetupStep::library:
        go(SetupStep::keys);
        return;
    case SetupStep::keys:
        detach(saveKeys(), QStringLiteral("setup"));
        return;
    case SetupStep::invite:
        go(SetupStep::done);
        return;
    case SetupStep::done:
        emit leave(QStringLiteral("/"));
        return;
    }
}

void SetupPage::back()
{
    if (m_busy)
        return;
    switch (m_step) {
    case SetupStep::server:
        emit leave(QStringLiteral("/login"));
        return;
    case SetupStep::code:
        go(SetupStep::server);
        return;
    case SetupStep::owner:
        go(SetupStep::code);
        return;
    // "Skip for now" is this step's back button, so it moves forward, and without sending the
    // keys.
    case SetupStep::keys:
        go(SetupStep::invite);
        return;
    default:
        return;
    }
}

void SetupPage::openAdmin()
{
    if (m_step == SetupStep::done)
        emit leave(QStringLiteral("/admin"));
}

void SetupPage::scanNow()
{
    if (!canScan())
        return;
    detach(startScan(), QStringLiteral("setup"));
}

// Saves the typed address, asks the server there for its set-up status, and goes on to the code
// step only if set-up is still needed.
QCoro::Task<void> SetupPage::checkServer()
{
    if (m_busy)
        co_return;
    QPointer<SetupPage> self(this);
    const QString url = normalizeServerUrl(m_serverText);
    if (url != m_seams.prefs().serverUrl) {
        // The owner's token would go along to the new address.
        if (signedIn()) {
            fail(QStringLiteral("Sign out first to set up another server."));
            co_return;
        }
        // The status seam takes no address, so the new one goes into the prefs before the request.
        // It stays there when the check fails.
        m_seams.updatePrefs([url](const AppPrefs& p) {
            AppPrefs next = p;
            next.serverUrl = url;
            return next;
        });
    }
    m_busy = true;
    m_error.reset();
    // Cleared for each attempt, otherwise the back button would keep "Sign in instead" from the
    // server tried before.
    m_alreadySetUp = false;
    emit changed();

    std::optional<models::SetupStatus> status;
    std::optional<QString> failure;
    try {
        auto asking = m_seams.setupStatus();
        const Json answer = co_await std::move(asking);
        status = models::SetupStatus::fromJson(answer);
    } catch (const ApiException& e) {
        // An exception without a status means no HTTP answer came, so the address is the likely
        // cause.
        if (!e.status())
            failure =
                QStringLiteral("Can't reach a server at that address. Check it and try again.");
        else if (*e.status() == 404)
            failure = QStringLiteral("That server can't be set up from the app. Is it up to date?");
        else
            failure = somethingWentWrong();
    } catch (...) {
        failure = somethingWentWrong();
    }
    if (!self)
        co_return;
    if (failure) {
        fail(*failure);
        co_return;
    }
    if (!status->needed) {
        // Set before fail(), whose changed() then updates the button label and the sentence
        // together.
        m_alreadySetUp = true;
        fail(QStringLiteral("This server is already set up. Sign in instead."));
        co_return;
    }
    m_busy = false;
    // Stored before go() signals, so folders() has its rows when the view reads again.
    m_status = status;
    go(SetupStep::code);
}

void SetupPage::checkCode()
{
    if (m_busy)
        return;
    // Only an empty code is stopped here. A wrong one comes to light in createOwner(), which then
    // returns to this step.
    if (m_code.trimmed().isEmpty()) {
        fail(QStringLiteral("Enter the setup code from the server log."));
        return;
    }
    go(SetupStep::owner);
}

QCoro::Task<void> SetupPage::createOwner()
{
    if (m_busy)
        co_return;
    QPointer<SetupPage> self(this);
    // The username is trimmed for this test but the password is not, so spaces count towards its
    // eight characters.
    if (m_username.trimmed().isEmpty() || m_password.size() < 8) {
        fail(QStringLiteral("Choose a username and a password (at least 8 characters)."));
        co_return;
    }
    const QString zone = m_timeZone.trimmed();
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    // A zone counts as known when an offset can be found for it at the current time. An empty
    // field skips the test and is sent as no zone.
    if (!zone.isEmpty() && !offsetIn(zone, now)) {
        fail(QStringLiteral("We don't recognize that time zone."));
        co_return;
    }
    m_busy = true;
    m_error.reset();
    emit changed();

    // Read once before the wait, so the referral is marked as sent only if this very request
    // carried it.
    const bool referred = m_seams.referredForSetup && m_seams.referredForSetup();
    SetupAccount account{m_code,
                         m_displayName,
                         m_password,
                         referred,
                         zone.isEmpty() ? std::nullopt : std::optional<QString>(zone),
                         m_username};
    // Held here: the referral is marked as sent even when the page is gone
    // by the time the owner exists.
    const std::function<void()> referredWasSent = m_seams.referredWasSent;
    std::optional<QString> answer;
    try {
        auto making = m_seams.createOwner(std::move(account));
        answer = co_await std::move(making);
    } catch (...) {
        // Sign-in turns every server failure into a sentence; anything else
        // must not leave the page stuck busy.
        answer = somethingWentWrong();
    }
    // No answer means success. A refused attempt leaves the referral unmarked, so the next try can
    // send it again.
    if (!answer && referred && referredWasSent)
        referredWasSent();
    if (!self)
        co_return;
    m_busy = false;
    if (!answer) {
        go(SetupStep::library);
        co_return;
    }
    // The case is recognized by the words of the sentence, so rewording it where it is made breaks
    // the jump back. The step is set directly because go() would signal once without the error.
    if (answer->contains(QStringLiteral("setup code")))
        m_step = SetupStep::code;
    m_error = answer;
    emit changed();
}

// Doesn't set m_busy, so the user can move on to the next steps while the scan starts and runs.
QCoro::Task<void> SetupPage::startScan()
{
    QPointer<SetupPage> self(this);
    m_error.reset();
    emit changed();
    try {
        auto starting = m_seams.startScan();
        const Json answer = co_await std::move(starting);
        if (!self)
            co_return;
        m_scan = models::ScanStatus::fromJson(answer);
        emit changed();
    } catch (const ApiException& e) {
        if (!self)
            co_return;
        // 409: a scan is already running, which is as good as started.
        if (e.status() != 409) {
            m_error = QStringLiteral("The scan didn't start. Please try again.");
            emit changed();
            co_return;
        }
    } catch (...) {
        if (!self)
            co_return;
        m_error = QStringLiteral("The scan didn't start. Please try again.");
        emit changed();
        co_return;
    }
    // Reached after a normal start and after a 409; in the second case the first refresh brings
    // the state of the scan already running.
    startPolling();
}

void SetupPage::startPolling()
{
    // A second scan replaces the old timer, so two never poll side by side.
    m_poll.cancel();
    m_poll = Timer::periodic(kScanPollMs, [this]() {
        // A refresh still on its way covers this tick.
        if (!m_refreshing)
            detach(refreshScan(), QStringLiteral("setup"));
    });
    // Asks at once, so the page needn't wait the first two seconds for news.
    detach(refreshScan(), QStringLiteral("setup"));
}

// One poll of the overview. A failed one keeps the last known scan on the page and leaves the
// timer running.
QCoro::Task<void> SetupPage::refreshScan()
{
    QPointer<SetupPage> self(this);
    m_refreshing = true;
    std::optional<models::ScanStatus> scan;
    try {
        auto asking = m_seams.overview();
        const Json answer = co_await std::move(asking);
        scan = models::AdminOverview::fromJson(answer).scan;
    } catch (...) {
        // The next tick tries again.
    }
    if (!self)
        co_return;
    // Cleared before the return below; if a failed poll left it set, the timer would skip every
    // later tick.
    m_refreshing = false;
    if (!scan)
        co_return;
    m_scan = scan;
    // The last result is still stored and signalled, so the page shows how the scan ended.
    if (!scan->running)
        m_poll.cancel();
    emit changed();
}

QCoro::Task<void> SetupPage::saveKeys()
{
    if (m_busy)
        co_return;
    QPointer<SetupPage> self(this);
    Json keys = Json::object();
    const auto put = [&keys](const char* name, const QString& value) {
        // Blank fields are left out rather than sent as empty strings. With only the TMDB field
        // filled, the object holds just "tmdb_api_key".
        if (const QString v = value.trimmed(); !v.isEmpty())
            keys[name] = v.toStdString();
    };
    put("tmdb_api_key", m_tmdbKey);
    put("omdb_api_key", m_omdbKey);
    put("opensubtitles_api_key", m_subtitlesKey);
    // With nothing to save, the step passes without a request.
    if (keys.empty()) {
        go(SetupStep::invite);
        co_return;
    }
    m_busy = true;
    m_error.reset();
    emit changed();
    bool saved = false;
    try {
        auto saving = m_seams.putSettings(std::move(keys));
        co_await std::move(saving);
        saved = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (!saved) {
        fail(QStringLiteral("Those keys weren't saved. Please try again."));
        co_return;
    }
    // Reset before go(), so its one changed() shows the new step with the buttons free again.
    m_busy = false;
    go(SetupStep::invite);
}

} // namespace ombla

#include "moc_setup_page.cpp"
