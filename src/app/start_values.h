#pragma once

#include "core/app_paths.h"
#include "core/device_info.h"
#include "core/json.h"
#include "core/token_store.h"
#include "registry/registry.h"
#include "travel/travel_secrets.h"
#include "tv/profile_secrets.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ombla::startup {

// Readers of "prefs.json" for the three settings start-up needs before the
// preferences entry exists. None of them fails.

// "download_dir" when it is non-empty text, else the default download folder.
QString _savedDownloadDir(const QString& prefsPath);
// Off only when "crash_reports" is the JSON value false.
bool _crashReportsOn(const QString& prefsPath);
// "cached_user" when it is a JSON object.
std::optional<Json> _cachedUser(const QString& prefsPath);
// "server_url" when it is text, else the default server address.
QString _savedServerUrl(const QString& prefsPath);

// Whether an argument is a deep link ("ombla:" in any letter case).
bool isLinkArgument(const QString& argument);
// The deep links among the arguments, in order.
QStringList linkArguments(const QStringList& arguments);

// The TV-launch decision: "--tv" or "--kiosk" as whole arguments, or
// OMBLA_TV or OMBLA_KIOSK equal to "1". Switches after the first deep link
// are not the user's: the registered scheme command passes the link as one
// argument, and a crafted link must not add a switch.
using EnvFn = std::function<QString(const char*)>;
bool decideTvLaunch(const QStringList& arguments, const EnvFn& env);
// The process environment.
QString processEnv(const char* name);

} // namespace ombla::startup

namespace ombla {

// What start-up learned before the registry exists, handed to it as the
// start values of its entries (the travel credentials only when given).
struct StartValues
{
    AppPaths paths;
    DeviceInfo device;
    std::shared_ptr<TokenStore> tokenStore;
    std::optional<QString> bootToken;
    bool tvLaunch = false;
    std::shared_ptr<ProfileSecrets> profileSecrets;
    std::optional<QString> bootAccountKey;
    std::shared_ptr<TravelSecrets> travelSecrets;
};

std::vector<reg::Override> startOverrides(const StartValues& values);

} // namespace ombla
