/*
 * Holds the settings page's rules apart from its view: which sections and parts appear, what the
 * e-mail row says, and which photos and folders are accepted. settingsSections() filters one fixed
 * table by the facts and by the set of available parts, and sectionsVariant() turns the result
 * into maps for QML. Apart from these plain functions, loadMyEmail() asks the server for the
 * account's address, and myEmailProvider shares its state with the page.
 */
#include "ui/settings/settings_rules.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "core/json.h"

#include <QFileInfo>

namespace ombla {

// The ids must match the table in settingsSections() letter for letter, as a part missing here is
// dropped when this set is the filter. For example, "whats-new" is in the table but not here, so
// it doesn't appear.
const QSet<QString>& builtSettingsParts()
{
    static const QSet<QString> parts = {
        QStringLiteral("profile-picture"),
        QStringLiteral("account"),
        QStringLiteral("download-folder"),
        QStringLiteral("simultaneous-downloads"),
        QStringLiteral("auto-delete"),
        QStringLiteral("subtitles"),
        QStringLiteral("subtitle-size"),
        QStringLiteral("together-intro"),
        QStringLiteral("auto-rewind"),
        QStringLiteral("seats"),
        QStringLiteral("guess-year"),
        QStringLiteral("solo-reactions"),
        QStringLiteral("whats-shared"),
        QStringLiteral("crash-reports"),
        QStringLiteral("diagnostics"),
        QStringLiteral("start-in-tv"),
        QStringLiteral("version"),
        QStringLiteral("server"),
        QStringLiteral("signed-in-as"),
        QStringLiteral("sign-out"),
        QStringLiteral("updates"),
        QStringLiteral("remove-app"),
        QStringLiteral("import-files"),
        QStringLiteral("circles"),
        QStringLiteral("streaming"),
        QStringLiteral("travel"),
        QStringLiteral("privacy-audience"),
        QStringLiteral("your-people"),
        QStringLiteral("soundboard"),
        QStringLiteral("clear-reactions"),
        QStringLiteral("city"),
        QStringLiteral("time-zone"),
        QStringLiteral("looks"),
        QStringLiteral("place-sharing"),
    };
    return parts;
}

// A part appears when its section is shown, its own flag is true and its id is available. Signed
// out, with the built parts, the six account-bound sections fall away and ten remain, from Looks
// to the one with "remove-app".
QList<SettingsSection> settingsSections(const SettingsFacts& f, const QSet<QString>& available)
{
    struct Candidate
    {
        bool shown;
        const char* title;
        const char* key;
        // Each id comes with its own condition, for parts that depend on more than their section
        // does.
        QList<std::pair<const char*, bool>> parts;
    };
    const bool in = f.signedIn;
    // The order here is the order on the page, for sections and for the parts within them. An
    // empty title or key is passed on as an empty string.
    const QList<Candidate> all = {
        {in, "Profile picture", "profile-picture", {{"profile-picture", true}}},
        {in,
         "Your place",
         "your-place",
         {{"city", true}, {"time-zone", true}, {"place-sharing", true}}},
        {in && f.social,
         "People & privacy",
         "people-privacy",
         {{"your-people", true}, {"privacy-audience", true}}},
        {in, "Circles", "circles", {{"circles", true}}},
        {in, "Account", "account", {{"account", true}}},
        {true, "Looks", "looks", {{"looks", true}}},
        {in && (f.linkCapability || f.tripPass),
         "Travel Box and devices",
         "travel",
         {{"travel", true}}},
        {true,
         "Downloads",
         "",
         {{"download-folder", true},
          {"simultaneous-downloads", true},
          {"auto-delete", true},
          {"import-files", true}}},
        {true,
         "Playback",
         "",
         {{"subtitles", true},
          {"subtitle-size", true},
          {"together-intro", true},
          {"auto-rewind", true},
          {"seats", true},
          {"guess-year", true},
          {"solo-reactions", !f.privacyV2},
          {"streaming", true}}},
        {true, "", "watch-together-sounds", {{"soundboard", true}}},
        {true,
         "Privacy",
         "",
         {{"whats-shared", true}, {"crash-reports", true}, {"clear-reactions", true}}},
        {true, "", "updates", {{"updates", true}}},
        {true, "Help", "help", {{"diagnostics", true}}},
        {true, "TV", "tv", {{"start-in-tv", true}}},
        {true,
         "About",
         "about",
         {{"version", true},
          {"whats-new", true},
          {"server", true},
          {"signed-in-as", in},
          {"sign-out", true}}},
        {true, "", "", {{"remove-app", true}}},
    };
    QList<SettingsSection> out;
    for (const Candidate& c : all) {
        if (!c.shown)
            continue;
        SettingsSection s{QString::fromUtf8(c.title), QString::fromUtf8(c.key), {}};
        for (const auto& [part, shown] : c.parts) {
            const QString id = QString::fromUtf8(part);
            if (shown && available.contains(id))
                s.parts << id;
        }
        // A section whose parts were all filtered out is left out too, so no heading stands over
        // nothing.
        if (!s.parts.isEmpty())
            out << s;
    }
    return out;
}

// The map keys "title", "key" and "parts" are what the view looks up, so renaming one here breaks
// it there.
QVariantList sectionsVariant(const QList<SettingsSection>& sections)
{
    QVariantList out;
    for (const SettingsSection& s : sections)
        out << QVariantMap{{QStringLiteral("title"), s.title},
                           {QStringLiteral("key"), s.key},
                           {QStringLiteral("parts"), s.parts}};
    return out;
}

QString emailSubtitle(const reg::AsyncValue<std::optional<QString>>& email)
{
    // The value is asked for first, so the loading and error texts appear only when there is no
    // value to show.
    if (!email.hasValue())
        return email.hasError() ? QStringLiteral("Couldn't load your email right now.")
                                : QStringLiteral("Loading…");
    // Loaded, but the account has no address: a state of its own, not an error.
    if (!*email.value)
        return QStringLiteral("None yet. It lets you reset a forgotten password.");
    return **email.value;
}

// Returns the message to show, or nothing when the upload may go ahead.
std::optional<QString> avatarUploadRefusal(const QString& path)
{
    const QFileInfo info(path);
    // A file of exactly kMaxAvatarBytes still passes. A path that doesn't exist isn't refused
    // here, so it is left to the upload to fail.
    if (info.exists() && info.size() > kMaxAvatarBytes)
        return QStringLiteral("That photo is too big. Please pick one under 15 MB.");
    return std::nullopt;
}

bool folderChangeWanted(const QString& current, const QString& picked)
{
    // Both tests matter: an empty pick must not wipe the stored folder, and picking the same one
    // needs no confirmation. Paths are compared as plain text, so two spellings of one folder
    // count as a change.
    return !picked.isEmpty() && picked != current;
}

// Takes the address from the answer to myNotifications(), and gives nullopt when the account has
// none.
QCoro::Task<std::optional<QString>> loadMyEmail(reg::Ref ref)
{
    // Signing in, out or switching accounts loads it again.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    // Both watches are made before the first co_await, so the dependencies are known before the
    // task suspends.
    auto api = ref.watch(apiProvider);
    auto asking = api->myNotifications();
    // Kept in a local because the member taken from it below may refer into it.
    const Json answer = co_await std::move(asking);
    const Json& email = json::member(answer, "email");
    // Anything but a non-empty string counts as no address, so the row never shows a blank one.
    if (email.is_string() && !email.get<std::string>().empty())
        co_return QString::fromStdString(email.get<std::string>());
    co_return std::nullopt;
}

} // namespace ombla

namespace ombla {

// AutoDispose ties the loaded address to its listeners; the settings page holds one only while
// signed in.
const reg::AsyncProvider<std::optional<QString>> myEmailProvider("myEmailProvider", loadMyEmail,
                                                                 reg::Lifetime::AutoDispose);

} // namespace ombla
