#pragma once

// The server settings page's rules: what each kind of row accepts and the
// settings patch it sends (only the changed keys), which cards a server's
// settings leave out, and the usage report's prompt, switch and history.

#include "api/models/settings_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QString>

#include <exception>
#include <optional>

namespace ombla {

// A failure as the admin cards that quote it show it: an API failure in
// its printed form ("ApiException(503 unavailable: …)"), anything else by
// its own message.
QString failureTextForm(const std::exception_ptr& failure);

// ---- rows ------------------------------------------------------------------

// A number row's text as a whole number of 0 or more: the trimmed text
// must be ASCII digits only, so "", "-1", "1.5", "+3" and "12 a" give none.
std::optional<qint64> settingsWholeNumber(const QString& text);
// A number row starts with the value to the nearest whole number (2.6: 3).
qint64 settingsShownNumber(double value);
// The patch of a number row's "Save": none when the text is not a whole
// number of 0 or more.
std::optional<Json> numberRowPatch(const QString& key, const QString& text);
// The patch of a text row's "Save": the trimmed text, or null when that is
// empty (the server then clears the setting).
Json textRowPatch(const QString& key, const QString& text);
// At most max characters (code points), never cutting a pair of UTF-16
// halves apart: a row's length limit counts what the user sees.
QString clipToCharacters(const QString& text, int max);

// A time of the uncapped window as typed: two-digit hours 00 to 23, a
// colon and two-digit minutes, with nothing before or after (no space, no
// line break).
bool isWindowTime(const QString& text);
// The window row's fields start with the server's window, or 01:00 to
// 07:00 when it has none.
struct WindowFields
{
    QString start;
    QString end;
};
WindowFields windowFieldsOf(const models::AdminSettings& settings);
// Flipping the window switch: the two fields as they stand, or null.
Json windowSwitchPatch(bool on, const QString& start, const QString& end);
// "Save" of the window row: none unless both times check out.
std::optional<Json> windowSavePatch(const QString& start, const QString& end);
inline constexpr const char* kWindowTimeRefused = "Use times like 01:00.";

// A key row's "Save": the trimmed key under its JSON key; none for a
// blank field, so a key can be replaced but never removed from here.
std::optional<Json> keyRowPatch(const QString& key, const QString& text);
// "TMDB key saved".
QString keySavedText(const QString& label);

// A feature switch sends a features object with that one name.
Json featurePatch(const QString& name, bool on);
// People can be found by name: the text "on" or "off".
Json directoryPatch(bool on);

// ---- cards -----------------------------------------------------------------

// The owner-only switches' subtitle for someone else.
inline constexpr const char* kOwnerOnly = "Only the owner can change this.";
QString accessRequestsSubtitle(bool owner);
// The demo partner card: the grey sentence when the server does not say,
// else the switch nobody flips.
inline constexpr const char* kDemoAbsent = "A pretend partner for trying things alone. It’s turned "
                                           "on or off in the server’s settings file.";

// ---- the usage report ------------------------------------------------------

inline constexpr const char* kUsageExplanation =
    "Off by default. When on, your server sends Ombla one small anonymous report at most once a "
    "day: its version and platform, rough counts in ranges (people, titles, watch parties this "
    "week) and which features are on. Never names, titles, file paths, IP addresses or emails. "
    "Turn it off any time and sending stops right away.";
// The prompt shows only to the owner, once the settings are read, while
// the server asks for it and can send at all.
bool usagePromptShown(bool owner, const std::optional<models::AdminSettings>& settings);
QString usageSwitchSubtitle(bool owner, bool available);
bool usageSwitchOn(const models::AdminSettings& settings);
bool usageSwitchEnabled(bool owner, const models::AdminSettings& settings);
// The preview exactly as the server sent it, two spaces per level.
QString usagePreviewText(const Json& preview);
// "2 Mar 2026, 9:05 AM · Sent", "… · Failed (the service is down)",
// "… · Failed (503)", "Unknown time · Failed"; the time in local time.
QString usageSendLine(const models::UsageStatsSend& send);

} // namespace ombla
