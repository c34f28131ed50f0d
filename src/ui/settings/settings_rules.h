#pragma once

// What the settings page shows: its sections in order, which rows they
// hold, and the small rules of its rows. Plain values only, so every rule
// is tested without a view.

#include "registry/async_value.h"
#include "registry/registry.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The facts the sections depend on.
struct SettingsFacts
{
    // The auth state holds a user record (a token alone is not enough).
    bool signedIn = false;
    // The server offers connections ("social.v1").
    bool social = false;
    // The server lists "link.v1".
    bool linkCapability = false;
    // A trip pass is chosen for the travel box.
    bool tripPass = false;
    // The server has per-item audiences ("privacy.v2").
    bool privacyV2 = false;
};

struct SettingsSection
{
    // Empty for the blocks that bring their own heading.
    QString title;
    // Empty where the section has no stable key.
    QString key;
    // The rows and blocks of the section, in order, by identity.
    QStringList parts;
    bool operator==(const SettingsSection&) const = default;
};

// The rows and blocks this build has. Blocks that other features provide
// (the place rows, circles, looks, travel, streaming, sounds, updates...)
// join the list when they exist; until then they, and a section left
// empty without them, are not shown.
const QSet<QString>& builtSettingsParts();

// The page's sections in order, each with the parts it shows for the
// facts; sections without any available part are left out.
QList<SettingsSection> settingsSections(const SettingsFacts& facts,
                                        const QSet<QString>& available = builtSettingsParts());
QVariantList sectionsVariant(const QList<SettingsSection>& sections);

// The e-mail row's subtitle for the state of the e-mail entry.
QString emailSubtitle(const reg::AsyncValue<std::optional<QString>>& email);
// "Change…" on the e-mail row works once an answer is known.
inline bool emailKnown(const reg::AsyncValue<std::optional<QString>>& email)
{
    return email.hasValue();
}

// Profile pictures above this size are refused before any upload.
inline constexpr qint64 kMaxAvatarBytes = 15'728'640;
// The sentence that stops an upload of the file at path, or none; a file
// whose size can't be read goes on to the server.
std::optional<QString> avatarUploadRefusal(const QString& path);

// The folder change asks only for a picked folder that differs.
bool folderChangeWanted(const QString& current, const QString& picked);

// The signed-in user's e-mail for the account rows; loaded again when the
// token changes and when the page marks it after a change.
QCoro::Task<std::optional<QString>> loadMyEmail(reg::Ref ref);
extern const reg::AsyncProvider<std::optional<QString>> myEmailProvider;

} // namespace ombla
