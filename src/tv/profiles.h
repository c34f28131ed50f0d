#pragma once

// Couch profiles: several accounts of one server on one device, each with
// its token on the keyring and an optional PIN; one is the signed-in
// account, others may sit on the couch beside it.

#include "core/async.h"
#include "registry/registry.h"
#include "tv/profile_files.h"
#include "tv/profile_secrets.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace ombla {

struct ProfilesState
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::TvProfile> profiles MEMBER profiles)
    Q_PROPERTY(QVariant activeKey READ qmlActiveKey)
    Q_PROPERTY(QStringList couch MEMBER couch)
    Q_PROPERTY(QList<ombla::TvProfile> watching READ watching)
public:
    // The profiles of the current server, in file order.
    QList<TvProfile> profiles;
    // The signed-in account's key.
    std::optional<QString> activeKey;
    // Keys seated beside the active profile, in the order they were seated.
    QStringList couch;

    std::optional<TvProfile> byKey(const QString& key) const;
    std::optional<TvProfile> active() const;
    // The active profile first, then the seated ones in list order.
    QList<TvProfile> watching() const;

    QVariant qmlActiveKey() const { return activeKey ? QVariant(*activeKey) : QVariant(); }
    bool operator==(const ProfilesState&) const = default;
};

// Why adding a profile failed, as one sentence for the user.
class ProfileError : public std::runtime_error
{
public:
    explicit ProfileError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {}
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

class ProfilesController : public reg::StateHolder<ProfilesState>
{
    Q_OBJECT
public:
    static const QString kEnterBoth;
    static const QString kCouldntSignIn;
    static const QString kAlreadyHere;
    // Wrong PINs allowed in a row before the pad waits; the first wait, and
    // the longest it doubles to.
    static constexpr int kFreeMisses = 5;
    static constexpr qint64 kFirstWaitMs = 30'000;
    static constexpr qint64 kLongestWaitMs = 15 * 60'000;

    ProfilesState build(reg::Ref& ref) override;

    // Makes the signed-in account a profile and the active one.
    QCoro::Task<void> ensureSelf();
    // Signs someone else in on this device; fails with ProfileError.
    QCoro::Task<TvProfile> add(QString username, QString password);
    // Makes a profile the signed-in account; false without such a profile
    // or without its token.
    QCoro::Task<bool> switchTo(QString key);
    QCoro::Task<void> switchToPrimary();
    ProfilesState setCouch(const QStringList& keys);
    // False for a key no profile has and, without comparing, while the
    // profile's PIN pad waits after too many wrong PINs.
    bool checkPin(const QString& key, const QString& pin);
    // How long the pad still waits, in ms (0 when it does not).
    qint64 pinLockedFor(const QString& key) const;
    // A none PIN removes it.
    void setPin(const QString& key, const std::optional<QString>& pin);
    void setShowActivity(const QString& key, bool show);
    QCoro::Task<void> remove(QString key);

    // The stored token of a profile of the current server, for calls made
    // on its behalf; none when there is none.
    QCoro::Task<std::optional<QString>> tokenOf(QString key);
    // Every profile of the file, all servers.
    const QList<TvProfile>& all() const { return m_all; }

private:
    void _put(const TvProfile& profile);
    void _save(QList<TvProfile> list);
    QCoro::Task<void> _forget(QString key);
    QString _file() const;
    std::shared_ptr<ProfileSecrets> _secrets() const;
    QString _name(const QString& key) const;
    QCoro::Task<void> _storeToken(QString key, std::optional<QString> token);
    void _useAccountOf(const TvProfile& profile);
    void _onAuth(bool hadSession, std::optional<qint64> previousUser,
                 std::optional<qint64> nextUser, bool signedIn, bool endedByServer);
    void _publish(std::optional<QString> activeKey, QStringList couch);

    struct Misses
    {
        int inRow = 0;
        qint64 waitUntilMs = 0;
    };

    QList<TvProfile> m_all;
    QString m_server;
    std::optional<AppPaths> m_paths;
    std::map<QString, Misses> m_misses;
    QSet<QString> m_legacyCleared;
    AliveToken m_life;
};

extern const reg::StateProvider<ProfilesController> profilesProvider;

// The user ids of the profiles, other than the active one, who keep their
// activity off the shared screen.
QSet<qint64> buildHiddenOnSharedScreen(reg::Ref& ref);
extern const reg::ValueProvider<QSet<qint64>> hiddenOnSharedScreenProvider;

} // namespace ombla
