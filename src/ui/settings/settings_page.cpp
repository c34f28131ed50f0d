/*
 * Feeds the settings page from the registry and writes its changes back. Most getters read the
 * providers afresh, while the sections and the signed-in flag are kept from the last refresh(). A
 * setter changes a holder, the holder's listener calls refresh(), and refresh() emits the one
 * changed() signal that makes the view read its values again. Picture changes take a separate
 * path: a coroutine that guards itself with a busy flag and reports through snack().
 */
#include "ui/settings/settings_page.h"

#include "account/auth_controller.h"
#include "account/server_compat.h"
#include "core/async.h"
#include "core/crash_reporting.h"
#include "services/together/together_prefs.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"
#include "tv/tv_prefs.h"

namespace ombla {

namespace {

reg::Registry* registry()
{
    return reg::Registry::current();
}

// Without a registry the caller gets the fallback, by default a value-initialised P::Value, so
// getters work on a page built outside the running app.
template <typename P> typename P::Value readOr(const P& p, typename P::Value fallback = {})
{
    auto* r = registry();
    return r ? r->read(p) : fallback;
}

QVariantList choices(const QList<std::pair<QString, QString>>& items)
{
    QVariantList out;
    for (const auto& [value, label] : items)
        out << QVariantMap{{QStringLiteral("value"), value}, {QStringLiteral("label"), label}};
    return out;
}

// The change is a function of the current prefs, so one row's edit keeps the other fields. With no
// registry it is dropped silently.
void updatePrefs(const std::function<AppPrefs(const AppPrefs&)>& change)
{
    if (auto* r = registry())
        r->holder(prefsProvider).update(change);
}

void updateTogether(const std::function<TogetherPrefs(TogetherPrefs)>& change)
{
    if (auto* r = registry())
        r->holder(togetherPrefsProvider).update(change);
}

std::optional<models::User> user()
{
    return readOr(authProvider).user;
}

} // namespace

SettingsPage::SettingsPage(QObject* parent) : QObject(parent)
{
    // The listeners are in place before the first refresh(), which runs even without a registry so
    // that the page still has its sections.
    auto* r = registry();
    if (r) {
        auto again = [this](const auto&, const auto&) { refresh(); };
        m_subs.push_back(r->listen(prefsProvider, again));
        m_subs.push_back(r->listen(togetherPrefsProvider, again));
        m_subs.push_back(r->listen(tvPrefsProvider, again));
        m_subs.push_back(r->listen(authProvider, again));
        m_subs.push_back(r->listen(compatProvider, again));
        m_subs.push_back(r->listen(deviceInfoProvider, again));
    }
    refresh();
}

SettingsPage::~SettingsPage() = default;

// Rebuilds the sections from the sign-in state and the server's capabilities. While the server is
// unknown, the capability facts keep their defaults.
void SettingsPage::refresh()
{
    SettingsFacts facts;
    facts.signedIn = user().has_value();
    if (auto* r = registry()) {
        const CompatState compat = r->read(compatProvider);
        if (compat.server) {
            const auto& caps = compat.server->capabilities;
            facts.social = caps.contains(QStringLiteral("social.v1"));
            facts.linkCapability = caps.contains(QStringLiteral("link.v1"));
            facts.privacyV2 = caps.contains(QStringLiteral("privacy.v2"));
        }
    }
    m_sections = settingsSections(facts);
    // Must be set before the e-mail subscription and changed(), since emailEntry() goes by this
    // flag.
    m_signedIn = facts.signedIn;
    // The active() test keeps one subscription across repeated refreshes; signing out releases it.
    // A switch of account keeps it, and loadMyEmail follows the new token by itself.
    if (auto* r = registry(); r && m_signedIn && !m_emailSub.active())
        m_emailSub = r->listen(myEmailProvider, [this](const auto&, const auto&) { refresh(); });
    else if (!m_signedIn)
        m_emailSub = {};
    Q_EMIT changed();
}

QString SettingsPage::serverUrl() const
{
    return readOr(prefsProvider).serverUrl;
}
QString SettingsPage::downloadDir() const
{
    return readOr(prefsProvider).downloadDir;
}
int SettingsPage::maxConcurrent() const
{
    return readOr(prefsProvider).maxConcurrent;
}
// Passes the enum as its name, the same form that setSubtitlePref() parses on the way back.
QString SettingsPage::subtitlePref() const
{
    return subtitlePref::name(readOr(prefsProvider).subtitlePref);
}
QString SettingsPage::subtitleSize() const
{
    return subtitleSize::name(readOr(prefsProvider).subtitleSize);
}
bool SettingsPage::autoDeleteWatched() const
{
    return readOr(prefsProvider).autoDeleteWatched;
}
bool SettingsPage::crashReports() const
{
    return readOr(prefsProvider).crashReports;
}
bool SettingsPage::togetherIntro() const
{
    return readOr(togetherPrefsProvider).intro;
}
bool SettingsPage::autoAcceptRewinds() const
{
    return readOr(togetherPrefsProvider).autoAcceptRewinds;
}
QString SettingsPage::seats() const
{
    return seatsMode::name(readOr(togetherPrefsProvider).seats);
}
bool SettingsPage::guessYear() const
{
    return readOr(togetherPrefsProvider).guessYear;
}
bool SettingsPage::soloReactions() const
{
    return readOr(togetherPrefsProvider).soloReactions;
}
bool SettingsPage::startInTv() const
{
    return readOr(tvPrefsProvider).startInTv;
}

QString SettingsPage::versionTitle() const
{
    return QStringLiteral("Ombla ") + readOr(deviceInfoProvider).appVersion;
}

QString SettingsPage::versionSubtitle() const
{
    const DeviceInfo d = readOr(deviceInfoProvider);
    return d.osVersion + QStringLiteral(" · ") + d.name;
}

// Falls back to the username when no display name is set, and is empty when signed out.
QString SettingsPage::userName() const
{
    const auto u = user();
    if (!u)
        return {};
    return u->displayName.isEmpty() ? u->username : u->displayName;
}

QString SettingsPage::username() const
{
    const auto u = user();
    return u ? u->username : QString();
}

// An invalid QVariant stands for both signed out and no picture.
QVariant SettingsPage::avatar() const
{
    const auto u = user();
    return u && u->avatar ? QVariant(*u->avatar) : QVariant();
}

// Signed out, this answers "loading" without touching myEmailProvider, so no request is made on
// behalf of nobody.
reg::AsyncValue<std::optional<QString>> SettingsPage::emailEntry() const
{
    if (!m_signedIn)
        return reg::AsyncValue<std::optional<QString>>::loading();
    return readOr(myEmailProvider);
}

QString SettingsPage::emailSubtitle() const
{
    // The ombla:: prefix is needed: the member of the same name hides the free function.
    return ombla::emailSubtitle(emailEntry());
}

bool SettingsPage::emailKnown() const
{
    return ombla::emailKnown(emailEntry());
}

QVariant SettingsPage::email() const
{
    const auto e = emailEntry();
    // Two layers are opened here: the outer one says the load has finished, the inner one that an
    // address exists. Loading, failed and no address all give an invalid QVariant.
    return e.hasValue() && *e.value ? QVariant(**e.value) : QVariant();
}

QVariantList SettingsPage::subtitleChoices() const
{
    return choices({{QStringLiteral("en"), QStringLiteral("English")},
                    {QStringLiteral("th"), QStringLiteral("Thai")},
                    {QStringLiteral("off"), QStringLiteral("Off")}});
}

QVariantList SettingsPage::sizeChoices() const
{
    return choices({{QStringLiteral("s"), QStringLiteral("Small")},
                    {QStringLiteral("m"), QStringLiteral("Medium")},
                    {QStringLiteral("l"), QStringLiteral("Large")}});
}

QVariantList SettingsPage::seatsChoices() const
{
    QList<std::pair<QString, QString>> items;
    // The order of this list is the order of the choices in the view.
    for (SeatsMode m : {SeatsMode::withControls, SeatsMode::always, SeatsMode::hidden})
        items.append({seatsMode::name(m), seatsMode::label(m)});
    return choices(items);
}

// Keep in step with the 1 to 3 range that setMaxConcurrent() enforces.
QVariantList SettingsPage::concurrencyChoices() const
{
    return choices({{QStringLiteral("1"), QStringLiteral("1")},
                    {QStringLiteral("2"), QStringLiteral("2")},
                    {QStringLiteral("3"), QStringLiteral("3")}});
}

void SettingsPage::setMaxConcurrent(int n)
{
    // Out-of-range input is pulled in rather than refused: 0 is stored as 1, and 9 as 3.
    const int clamped = std::clamp(n, 1, 3);
    updatePrefs([clamped](const AppPrefs& p) { return p.copyWith({.maxConcurrent = clamped}); });
}

void SettingsPage::setAutoDeleteWatched(bool on)
{
    updatePrefs([on](const AppPrefs& p) { return p.copyWith({.autoDeleteWatched = on}); });
}

void SettingsPage::setSubtitlePref(const QString& name)
{
    const SubtitlePref v = subtitlePref::parse(name);
    updatePrefs([v](const AppPrefs& p) { return p.copyWith({.subtitlePref = v}); });
}

void SettingsPage::setSubtitleSize(const QString& name)
{
    const SubtitleSize v = subtitleSize::parse(name);
    updatePrefs([v](const AppPrefs& p) { return p.copyWith({.subtitleSize = v}); });
}

void SettingsPage::setCrashReports(bool on)
{
    updatePrefs([on](const AppPrefs& p) { return p.copyWith({.crashReports = on}); });
    // Storing the preference is not enough, the running reporter has to be switched too. That task
    // is detached, so the setter returns without waiting for it.
    detach(crashReporting::setEnabled(on), QStringLiteral("settings"));
}

void SettingsPage::setTogetherIntro(bool on)
{
    // The lambda gets its own copy of the prefs, changes one field and hands the whole back, so
    // the other fields survive.
    updateTogether([on](TogetherPrefs p) {
        p.intro = on;
        return p;
    });
}

void SettingsPage::setAutoAcceptRewinds(bool on)
{
    updateTogether([on](TogetherPrefs p) {
        p.autoAcceptRewinds = on;
        return p;
    });
}

void SettingsPage::setSeats(const QString& name)
{
    const SeatsMode m = seatsMode::parse(name);
    updateTogether([m](TogetherPrefs p) {
        p.seats = m;
        return p;
    });
}

void SettingsPage::setGuessYear(bool on)
{
    updateTogether([on](TogetherPrefs p) {
        p.guessYear = on;
        return p;
    });
}

void SettingsPage::setSoloReactions(bool on)
{
    updateTogether([on](TogetherPrefs p) {
        p.soloReactions = on;
        return p;
    });
}

void SettingsPage::setStartInTv(bool on)
{
    if (auto* r = registry())
        r->holder(tvPrefsProvider).update([on](TvPrefs p) {
            p.startInTv = on;
            return p;
        });
}

void SettingsPage::signOut()
{
    // Nothing is updated here; the page follows through its authProvider listener.
    if (auto* r = registry())
        detach(r->holder(authProvider).logout(), QStringLiteral("settings"));
}

bool SettingsPage::folderPicked(const QString& path) const
{
    return folderChangeWanted(downloadDir(), path);
}

void SettingsPage::useFolder(const QString& path)
{
    // Checked again after the confirmation, so an empty or unchanged path never reaches the prefs.
    if (!folderPicked(path))
        return;
    // Nothing is moved: only new downloads go to the new folder.
    updatePrefs([path](const AppPrefs& p) { return p.copyWith({.downloadDir = path}); });
}

namespace {

// Answers with a message to show, or nothing when there is nothing to say. The value is taken by
// copy because a reference could dangle once the coroutine suspends.
QCoro::Task<std::optional<QString>> setPreset(std::optional<QString> value)
{
    auto* r = registry();
    if (!r)
        co_return AuthController::kAvatarFailed;
    auto t = r->holder(authProvider).setAvatarPreset(std::move(value));
    co_return co_await std::move(t);
}

QCoro::Task<std::optional<QString>> upload(QString path)
{
    auto* r = registry();
    if (!r)
        co_return AuthController::kAvatarFailed;
    auto t = r->holder(authProvider).uploadAvatar(std::move(path));
    co_return co_await std::move(t);
}

} // namespace

void SettingsPage::pickAvatar(const QVariant& value)
{
    std::optional<QString> v;
    // An invalid or null QVariant from the view becomes nullopt, which is passed on as "no
    // preset".
    if (value.isValid() && !value.isNull())
        v = value.toString();
    detach(runAvatar([v]() { return setPreset(v); }), QStringLiteral("settings"));
}

void SettingsPage::uploadAvatar(const QString& path)
{
    // The busy test comes before the size check, so a second pick during a running change brings
    // up no message either.
    if (m_avatarBusy || path.isEmpty())
        return;
    if (const auto refusal = avatarUploadRefusal(path)) {
        say(*refusal);
        return;
    }
    detach(runAvatar([path]() { return upload(path); }), QStringLiteral("settings"));
}

void SettingsPage::avatarPickerFailed()
{
    say(QStringLiteral("Couldn't open the file picker. Please try again."));
}

QCoro::Task<void> SettingsPage::runAvatar(AvatarChange change)
{
    // Hands over a QPointer instead of running as a member coroutine, whose frame would keep a
    // bare this that the page's destruction leaves dangling.
    return _runAvatar(QPointer<SettingsPage>(this), std::move(change));
}

// Runs one picture change at a time. The change is held in the coroutine's own frame, so the
// lambda's captures outlive the wait.
QCoro::Task<void> SettingsPage::_runAvatar(QPointer<SettingsPage> self, AvatarChange change)
{
    if (!self || self->m_avatarBusy)
        co_return;
    // QCoro tasks start running at once, so the flag is up before runAvatar() returns and a second
    // call right after it is turned away.
    self->m_avatarBusy = true;
    Q_EMIT self->changed();
    std::optional<QString> answer;
    try {
        auto t = change();
        answer = co_await std::move(t);
    } catch (...) {
        answer = AuthController::kAvatarFailed;
    }
    // The page may have been closed during the wait, and then there is no flag to reset and nobody
    // to tell.
    if (!self)
        co_return;
    self->m_avatarBusy = false;
    Q_EMIT self->changed();
    if (answer)
        self->say(*answer);
}

void SettingsPage::emailSaved()
{
    // Drops the loaded address so that the new one is fetched; signed out there is none to fetch.
    if (auto* r = registry(); r && m_signedIn)
        r->invalidate(myEmailProvider);
    say(QStringLiteral("Email updated"));
}

void SettingsPage::passwordChanged()
{
    say(QStringLiteral("Password changed. Your other devices were signed out."));
}

} // namespace ombla

#include "moc_settings_page.cpp"
