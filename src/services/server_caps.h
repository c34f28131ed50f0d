#pragma once

// What the signed-in user's server offers, and the user's privacy
// audiences: both travel in the user document, so every entry here is
// derived from the signed-in user and holds no state of its own.

#include "account/auth_controller.h"
#include "core/json.h"
#include "registry/registry.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The server's capability names as the signed-in user's document lists
// them (strings only); empty while signed out or when the list is missing.
QSet<QString> buildServerCaps(reg::Ref& ref);
extern const reg::ValueProvider<QSet<QString>> serverCapsProvider;

// The server offers connections between people.
extern const reg::ValueProvider<bool> socialProvider;

// The server offers groups of picked people (and the "me" and "server"
// scopes).
extern const reg::ValueProvider<bool> groupsProvider;

// The server keeps how the user knows each connection.
extern const reg::ValueProvider<bool> relationshipsProvider;

// The server keeps one audience per kind of thing shared.
extern const reg::ValueProvider<bool> privacyV2Provider;

// The server address, "#" and the signed-in user's id; none while nobody
// is signed in. Per-account settings are kept under it.
std::optional<QString> buildAccountKey(reg::Ref& ref);
extern const reg::ValueProvider<std::optional<QString>> accountKeyProvider;

// Who may see or do what, as the user document's "privacy" object says;
// read tolerantly, every missing or malformed part taking its default.
struct PrivacySettings
{
    Q_GADGET
    Q_PROPERTY(QString place MEMBER place)
    Q_PROPERTY(QString online MEMBER online)
    Q_PROPERTY(QString downloads MEMBER downloads)
    Q_PROPERTY(QString activity MEMBER activity)
    Q_PROPERTY(QString invitesFrom MEMBER invitesFrom)
    Q_PROPERTY(bool byUsername MEMBER byUsername)
    Q_PROPERTY(QString replayFrom MEMBER replayFrom)
public:
    QString place = QStringLiteral("connections");
    QString online = QStringLiteral("connections");
    QString downloads = QStringLiteral("partner");
    QString activity = QStringLiteral("connections");
    QString invitesFrom = QStringLiteral("connections");
    bool byUsername = true;
    QString replayFrom = QStringLiteral("following");

    static PrivacySettings fromJson(const Json& privacy);
    // The audience of place, online, downloads, activity or invites_from;
    // "connections" for any other key.
    Q_INVOKABLE QString audience(const QString& key) const;
    bool operator==(const PrivacySettings&) const = default;
};

PrivacySettings buildPrivacySettings(reg::Ref& ref);
extern const reg::ValueProvider<PrivacySettings> privacySettingsProvider;

// Which account a request was sent for: its answer may change the
// signed-in user only while that is still the same user on the same server.
struct SentFor
{
    qint64 userId = 0;
    QString serverUrl;

    static SentFor now(reg::Registry& registry);
    // Copies the signed-in user's document, lets edit change the copy and
    // publishes it, when the signed-in account is still this one.
    void adopt(reg::Registry& registry, const std::function<void(Json&)>& edit) const;
};

// "You're offline. Try again once you're connected."
extern const QString kSocialOffline;

// Awaits a privacy call sent for sentFor's account and copies the privacy
// object it answers into that account's user; an error sentence on failure.
QCoro::Task<std::optional<QString>> adoptPrivacyAnswer(reg::Registry& registry, SentFor sentFor,
                                                       QCoro::Task<Json> call);

// Sends privacy changes (keys of PrivacySettings mapped to new values)
// and takes the privacy object the server answers into the user document.
// None on success, else the sentence to show; nothing changes locally
// before the answer.
QCoro::Task<std::optional<QString>> savePrivacy(reg::Registry& registry, Json changes);

using PrivacySaver = std::function<QCoro::Task<std::optional<QString>>(Json)>;
extern const reg::ValueProvider<PrivacySaver> privacySaverProvider;

} // namespace ombla
