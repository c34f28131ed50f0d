#pragma once

// The TV's page for the person on the couch and for the TV itself: pairing
// a phone as a remote, the PIN, the other people signed in here, how the
// computer starts, the Linux TV's options, the other screens and leaving
// TV mode; and the remote set-up page that teaches the TV odd remote keys.

#include "core/async.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "tv/tv_cec.h"
#include "tv/tv_prefs.h"
#include "tv/tv_system.h"

#include <QMetaObject>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class TvKeyLearner;

namespace tvSettings {
// "123 456" for six digits; any other code as it came.
QString codeText(const QString& code);
// The HDMI-CEC row's subtitle for the preference and the link's state.
QString cecSubtitle(bool cec, CecState state);
} // namespace tvSettings

// A key as the remote set-up lists it: "Space", the key's label, else
// "Key " and its id in lower-case hexadecimal.
QString tvKeyName(qint64 key);

class TvSettingsState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool remoteSupported READ remoteSupported NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString codeError READ codeError NOTIFY changed)
    // {pairingId, name, subtitle}
    Q_PROPERTY(QVariantList remotes READ remotes NOTIFY changed)
    Q_PROPERTY(bool hasActive READ hasActive NOTIFY changed)
    Q_PROPERTY(bool pinOn READ pinOn NOTIFY changed)
    Q_PROPERTY(bool showActivity READ showActivity NOTIFY changed)
    // {key, name}
    Q_PROPERTY(QVariantList people READ people NOTIFY changed)
    Q_PROPERTY(bool startInTv READ startInTv NOTIFY changed)
    Q_PROPERTY(bool openAtLogin READ openAtLogin NOTIFY changed)
    Q_PROPERTY(bool linuxTv READ linuxTv NOTIFY changed)
    Q_PROPERTY(bool cec READ cec NOTIFY changed)
    Q_PROPERTY(bool cecWakeTv READ cecWakeTv NOTIFY changed)
    Q_PROPERTY(QString cecSubtitle READ cecSubtitle NOTIFY changed)
    Q_PROPERTY(QString hwdecLabel READ hwdecLabel NOTIFY changed)
    Q_PROPERTY(bool surround READ surround NOTIFY changed)
    Q_PROPERTY(QStringList displays READ displays NOTIFY changed)
    Q_PROPERTY(bool canLeave READ canLeave NOTIFY changed)
public:
    explicit TvSettingsState(QObject* parent = nullptr);
    ~TvSettingsState() override;

    bool remoteSupported() const { return m_remoteSupported; }
    QString code() const { return m_code ? tvSettings::codeText(*m_code) : QString(); }
    QString codeError() const { return m_codeError.value_or(QString()); }
    QVariantList remotes() const { return m_remotes; }
    bool hasActive() const { return m_hasActive; }
    bool pinOn() const { return m_pinOn; }
    bool showActivity() const { return m_showActivity; }
    QVariantList people() const { return m_people; }
    bool startInTv() const { return m_prefs.startInTv; }
    bool openAtLogin() const { return m_prefs.openAtLogin; }
    bool linuxTv() const { return m_linuxTv; }
    bool cec() const { return m_prefs.cec; }
    bool cecWakeTv() const { return m_prefs.cecWakeTv; }
    QString cecSubtitle() const { return tvSettings::cecSubtitle(m_prefs.cec, m_cecState); }
    QString hwdecLabel() const { return hwdecMode::label(m_prefs.hwdec); }
    bool surround() const { return m_prefs.surround; }
    QStringList displays() const;
    bool canLeave() const { return m_canLeave; }

    Q_INVOKABLE void switchProfile();
    Q_INVOKABLE void remoteSetup();
    Q_INVOKABLE void newCode();
    Q_INVOKABLE void removeRemote(qint64 pairingId);
    Q_INVOKABLE void setPin();
    Q_INVOKABLE void setShowActivity(bool on);
    Q_INVOKABLE void signOut(const QString& key);
    Q_INVOKABLE void setStartInTv(bool on);
    Q_INVOKABLE void setOpenAtLogin(bool on);
    Q_INVOKABLE void setCec(bool on);
    Q_INVOKABLE void setCecWakeTv(bool on);
    Q_INVOKABLE void chooseHwdec();
    Q_INVOKABLE void setSurround(bool on);
    Q_INVOKABLE void openOn(int display);
    Q_INVOKABLE void leave();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void _read();
    void _updatePrefs(const TvPrefs::Change& change);
    QCoro::Task<void> _newCode();
    QCoro::Task<void> _removeRemote(qint64 pairingId, QString name);
    QCoro::Task<void> _setPin();
    QCoro::Task<void> _signOut(QString key);
    QCoro::Task<void> _chooseHwdec();

    reg::Registry* m_registry = nullptr;
    AliveToken m_alive;
    std::optional<QString> m_code;
    std::optional<QString> m_codeError;
    QList<TvDisplay> m_displays;
    bool m_remoteSupported = false;
    QVariantList m_remotes;
    QList<std::pair<qint64, QString>> m_remoteNames;
    bool m_hasActive = false;
    bool m_pinOn = false;
    bool m_showActivity = true;
    QVariantList m_people;
    TvPrefs m_prefs;
    bool m_linuxTv = false;
    CecState m_cecState = CecState::off;
    bool m_canLeave = false;
    reg::Subscription m_profilesWatch;
    reg::Subscription m_modeWatch;
    reg::Subscription m_prefsWatch;
    reg::Subscription m_supportWatch;
    reg::Subscription m_pairingsWatch;
    reg::Subscription m_linuxWatch;
    std::optional<Broadcast<QString>::Subscription> m_paired;
    QMetaObject::Connection m_cecWatch;
};

// The remote set-up page: the learnable actions with the keys that do
// each now, the one action waiting for its key (10 s at most), and the
// reset to the standard buttons.
class TvRemoteSetupState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // {action, name, label, keys, trailing}
    Q_PROPERTY(QVariantList rows READ rows NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
public:
    static constexpr qint64 kWaitMs = 10'000;
    static const QList<TvAction>& learnable();

    explicit TvRemoteSetupState(QObject* parent = nullptr);
    ~TvRemoteSetupState() override;

    QVariantList rows() const;
    bool waiting() const { return m_waiting.has_value(); }
    QString hint() const;

    Q_INVOKABLE void learn(const QString& action);
    Q_INVOKABLE void reset();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();

private:
    void _learned(qint64 key, TvAction action);
    reg::Registry* m_registry = nullptr;
    AliveToken m_alive;
    std::optional<TvAction> m_waiting;
    Timer m_timer;
    reg::Subscription m_keysWatch;
};

} // namespace ombla
