/*
 * Supplies what start-up must know before the registry is there, and packs it for the registry.
 * The readers each load the preferences file afresh through _prefsObject and fall back to a
 * default when it gives nothing usable. The argument helpers pick out deep links and decide on TV
 * mode, with the environment passed in as a function. startOverrides then turns the collected
 * values into registry overrides.
 */
#include "app/start_values.h"

#include "core/json_file.h"
#include "core/prefs.h"
#include "services/offline_library.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "travel/box_link.h"
#include "travel/travel_store.h"
#include "tv/boot_profile.h"
#include "ui/art_cache_entry.h"

namespace ombla::startup {

namespace {
// A missing file, a failed read and JSON that is not an object all come back as nullopt, so
// callers have one case to handle.
std::optional<Json> _prefsObject(const QString& prefsPath)
{
    try {
        auto value = JsonFile::readSync(prefsPath);
        if (value && value->is_object())
            return value;
    } catch (...) {
    }
    return std::nullopt;
}
} // namespace

QString _savedDownloadDir(const QString& prefsPath)
{
    if (const auto prefs = _prefsObject(prefsPath)) {
        const auto it = prefs->find("download_dir");
        // An empty string counts as unset: {"download_dir": ""} gives the default folder.
        if (it != prefs->end() && it->is_string() && !it->get<std::string>().empty())
            return QString::fromStdString(it->get<std::string>());
    }
    return defaultDownloadDir();
}

bool _crashReportsOn(const QString& prefsPath)
{
    const auto prefs = _prefsObject(prefsPath);
    if (!prefs)
        return true;
    const auto it = prefs->find("crash_reports");
    // The type is checked before the value, so 0, null or the text "false" leave reports on, as
    // does a missing key.
    return !(it != prefs->end() && it->is_boolean() && !it->get<bool>());
}

std::optional<Json> _cachedUser(const QString& prefsPath)
{
    if (const auto prefs = _prefsObject(prefsPath)) {
        const auto it = prefs->find("cached_user");
        if (it != prefs->end() && it->is_object())
            return *it;
    }
    return std::nullopt;
}

QString _savedServerUrl(const QString& prefsPath)
{
    if (const auto prefs = _prefsObject(prefsPath)) {
        if (auto url = json::toString(json::member(*prefs, "server_url")))
            return *url;
    }
    return QString::fromLatin1(kDefaultServerUrl);
}

bool isLinkArgument(const QString& argument)
{
    return argument.startsWith(QLatin1String("ombla:"), Qt::CaseInsensitive);
}

QStringList linkArguments(const QStringList& arguments)
{
    QStringList out;
    for (const auto& a : arguments) {
        if (isLinkArgument(a))
            out.push_back(a);
    }
    return out;
}

bool decideTvLaunch(const QStringList& arguments, const EnvFn& env)
{
    for (const auto& a : arguments) {
        // Leaves the loop but not the function, so the environment still counts. "--tv ombla:x"
        // gives true here, while "ombla:x --tv" is left to the variables below.
        if (isLinkArgument(a))
            break;
        if (a == QLatin1String("--tv") || a == QLatin1String("--kiosk"))
            return true;
    }
    // The comparison is exact: "true" or "yes" does not turn TV mode on.
    return env("OMBLA_TV") == QLatin1String("1") || env("OMBLA_KIOSK") == QLatin1String("1");
}

QString processEnv(const char* name)
{
    // An unset variable reads as empty text, which decideTvLaunch treats as off.
    return qEnvironmentVariable(name);
}

} // namespace ombla::startup

namespace ombla {

std::vector<reg::Override> startOverrides(const StartValues& v)
{
    // These go in even when empty: a missing boot token is handed over as nullopt, not left out.
    std::vector<reg::Override> out{
        reg::overrideValue(appPathsProvider, v.paths),
        reg::overrideValue(deviceInfoProvider, v.device),
        reg::overrideValue(tokenStoreProvider, v.tokenStore),
        reg::overrideValue(bootTokenProvider, v.bootToken),
        reg::overrideValue(tvLaunchProvider, v.tvLaunch),
        reg::overrideValue(profileSecretsProvider, v.profileSecrets),
        reg::overrideValue(bootAccountKeyProvider, v.bootAccountKey),
    };
    // Features above the services the lower layers reach through entries
    // they leave empty: the artwork cache, and what a finished download or
    // an imported file sets off.
    out.push_back(artPrefetchOverride());
    out.push_back(offlineLibraryCompletionHook());
    out.push_back(offlineLibraryImportSaver());
    // Null credentials add no override, so the entry keeps its own start value.
    if (v.travelSecrets)
        out.push_back(reg::overrideValue(travelSecretsProvider, v.travelSecrets));
    // The trip route comes from the travel-box link.
    for (auto& o : travelRouteOverrides())
        out.push_back(std::move(o));
    return out;
}

} // namespace ombla
