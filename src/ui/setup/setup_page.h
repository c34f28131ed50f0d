#pragma once

// The first-run set-up of a new server, one step after another on one page:
// where the server is, the set-up code, the owner account, the library and
// its first scan, optional keys, inviting people and the way into the app.
// Everything the page needs from outside comes through SetupPageSeams, so
// the view wires the app's entries and tests wire fakes.

#include "api/models/admin_overview_models.h"
#include "core/json.h"
#include "core/prefs.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The steps of the set-up page, in order; the index is the step's value.
enum class SetupStep { server, code, owner, library, keys, invite, done };

// What the owner account is made from, as the page hands it over.
struct SetupAccount
{
    QString code;
    QString displayName;
    QString password;
    bool referred = false;
    std::optional<QString> timezone;
    QString username;
};

struct SetupPageSeams
{
    std::function<AppPrefs()> prefs;
    std::function<void(const std::function<AppPrefs(const AppPrefs&)>&)> updatePrefs;
    // Whether a token is held.
    std::function<bool()> signedIn;
    // GET of the set-up status; fails with ApiException.
    std::function<QCoro::Task<Json>()> setupStatus;
    // Makes the owner and signs in as the owner: none, or the sentence to show.
    std::function<QCoro::Task<std::optional<QString>>(SetupAccount)> createOwner;
    std::function<bool()> referredForSetup;
    std::function<void()> referredWasSent;
    // The scan start (answers a scan status) and the overview (holds one).
    std::function<QCoro::Task<Json>()> startScan;
    std::function<QCoro::Task<Json>()> overview;
    std::function<QCoro::Task<Json>(Json)> putSettings;
    // The device's own zone name, when it can be found.
    std::function<std::optional<QString>()> localZone;
};

class SetupPage : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int step READ step NOTIFY changed)
    Q_PROPERTY(QString stepName READ stepName NOTIFY changed)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(QString lead READ lead NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
    Q_PROPERTY(QString backLabel READ backLabel NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(bool alreadySetUp READ alreadySetUp NOTIFY changed)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QString serverText MEMBER m_serverText NOTIFY changed)
    Q_PROPERTY(QString code MEMBER m_code NOTIFY changed)
    Q_PROPERTY(QString displayName MEMBER m_displayName NOTIFY changed)
    Q_PROPERTY(QString username MEMBER m_username NOTIFY changed)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY changed)
    Q_PROPERTY(QString timeZone MEMBER m_timeZone NOTIFY changed)
    Q_PROPERTY(QString tmdbKey MEMBER m_tmdbKey NOTIFY changed)
    Q_PROPERTY(QString omdbKey MEMBER m_omdbKey NOTIFY changed)
    Q_PROPERTY(QString subtitlesKey MEMBER m_subtitlesKey NOTIFY changed)
    Q_PROPERTY(QVariantList folders READ folders NOTIFY changed)
    Q_PROPERTY(bool scanKnown READ scanKnown NOTIFY changed)
    Q_PROPERTY(QString scanLine READ scanLine NOTIFY changed)
    Q_PROPERTY(double scanFraction READ scanFraction NOTIFY changed)
    Q_PROPERTY(QString scanButtonLabel READ scanButtonLabel NOTIFY changed)
    Q_PROPERTY(bool canScan READ canScan NOTIFY changed)
    Q_PROPERTY(QString addressHint READ addressHint CONSTANT)
    Q_PROPERTY(QString noFoldersText READ noFoldersText CONSTANT)
public:
    static inline const QString kAddressHint = QStringLiteral("http://192.168.1.20:8080");
    static inline const QString kNoFolders = QStringLiteral(
        "No library folders were found. Point the server at your movie and TV folders (the setup "
        "guide shows how), then restart it.");
    static constexpr qint64 kScanPollMs = 2'000;

    // Wired to the app's registry (the view's constructor).
    explicit SetupPage(QObject* parent = nullptr);
    explicit SetupPage(SetupPageSeams seams, QObject* parent = nullptr);

    static QString addressHint() { return kAddressHint; }
    static QString noFoldersText() { return kNoFolders; }
    int step() const { return int(m_step); }
    SetupStep setupStep() const { return m_step; }
    QString stepName() const;
    static int stepCount() { return int(SetupStep::done) + 1; }
    QString heading() const;
    QString lead() const;
    QString nextLabel() const;
    // Empty for steps without a back button.
    QString backLabel() const;
    bool busy() const { return m_busy; }
    // Never on the last step.
    QVariant error() const;
    std::optional<QString> errorText() const { return m_error; }
    bool alreadySetUp() const { return m_alreadySetUp; }
    bool signedIn() const;
    const std::optional<models::SetupStatus>& status() const { return m_status; }
    const std::optional<models::ScanStatus>& scan() const { return m_scan; }
    bool polling() const { return m_poll.isActive(); }

    // Rows {path, count} of the folders the server found, films first.
    QVariantList folders() const;
    bool scanKnown() const { return m_scan.has_value(); }
    QString scanLine() const;
    double scanFraction() const;
    QString scanButtonLabel() const;
    bool canScan() const;

    void setServerText(const QString& t) { setField(m_serverText, t); }
    void setCode(const QString& t) { setField(m_code, t); }
    void setDisplayName(const QString& t) { setField(m_displayName, t); }
    void setUsername(const QString& t) { setField(m_username, t); }
    void setPassword(const QString& t) { setField(m_password, t); }
    void setTimeZone(const QString& t) { setField(m_timeZone, t); }
    void setKeys(const QString& tmdb, const QString& omdb, const QString& subtitles);
    QString timeZone() const { return m_timeZone; }
    QString serverText() const { return m_serverText; }

    // The primary button of the step (Enter in the step's field does the
    // same); nothing while busy.
    Q_INVOKABLE void next();
    // The back button of the step; nothing while busy.
    Q_INVOKABLE void back();
    // "Open Admin" on the last step.
    Q_INVOKABLE void openAdmin();
    Q_INVOKABLE void scanNow();
    // At most eight zone names holding the typed text, in any case, a space
    // standing for "_"; none under two characters.
    Q_INVOKABLE QStringList zoneSuggestions(const QString& typed) const;

    // The actions behind the buttons, as tasks for tests.
    QCoro::Task<void> checkServer();
    void checkCode();
    QCoro::Task<void> createOwner();
    QCoro::Task<void> startScan();
    QCoro::Task<void> refreshScan();
    QCoro::Task<void> saveKeys();

signals:
    void changed();
    // The page is left for a route ("/login", "/", "/admin").
    void leave(const QString& location);
    // "Create an invite": the view opens the invite dialog.
    void inviteRequested();

private:
    void go(SetupStep step);
    void fail(const QString& sentence);
    void setField(QString& field, const QString& value);
    void startPolling();

    SetupPageSeams m_seams;
    SetupStep m_step = SetupStep::server;
    std::optional<models::SetupStatus> m_status;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_alreadySetUp = false;
    QString m_serverText;
    QString m_code;
    QString m_displayName;
    QString m_username;
    QString m_password;
    QString m_timeZone;
    QString m_tmdbKey;
    QString m_omdbKey;
    QString m_subtitlesKey;
    std::optional<models::ScanStatus> m_scan;
    Timer m_poll;
    bool m_refreshing = false;
    reg::Subscription m_authWatch;
};

// The zone names of the list holding the typed text, as the time-zone field
// suggests them.
QStringList matchZones(const QStringList& names, const QString& typed);

} // namespace ombla
