#pragma once

// Who's watching: one person picks themselves, or several pick everyone on
// the couch (the first picked signs in, the others sit beside them); and
// the page that signs another account in on this TV.

#include "registry/registry.h"
#include "tv/tv_invites.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcorotask.h>

namespace ombla {

class TvWhoState : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(bool several READ several NOTIFY changed)
    Q_PROPERTY(QStringList picked READ picked NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(QVariantList profiles READ profiles NOTIFY changed)
    // Only a change of the list itself remakes the tiles, so a pick keeps
    // the focus where it is.
    Q_PROPERTY(QStringList profileKeys READ profileKeys NOTIFY keysChanged)
    Q_PROPERTY(QVariantList inviteButtons READ inviteButtons NOTIFY changed)
    Q_PROPERTY(bool canSwitchMode READ canSwitchMode NOTIFY changed)
public:
    static constexpr int kInviteButtons = 4;
    static const QString kSignInAgain;

    explicit TvWhoState(QObject* parent = nullptr);

    bool several() const { return m_several; }
    QStringList picked() const { return m_picked; }
    QString error() const { return m_error; }
    QVariantList profiles() const { return m_profileFacts; }
    QStringList profileKeys() const { return m_keys; }
    QVariantList inviteButtons() const { return m_inviteButtons; }
    bool canSwitchMode() const { return m_keys.size() > 1; }

    Q_INVOKABLE void pick(const QString& key);
    Q_INVOKABLE void switchMode();
    Q_INVOKABLE void startWatching();
    Q_INVOKABLE void addSomeone();
    Q_INVOKABLE void acceptInvite(const QString& key);

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void changed();
    void keysChanged();

private:
    void _reread();
    // The tiles' and buttons' facts, made before each change is announced:
    // a getter that read the registry could rebuild an entry and announce
    // a change while a binding is still reading.
    void _changed();
    static QCoro::Task<void> _pick(QPointer<TvWhoState> self, QString key);
    static QCoro::Task<bool> _unlock(reg::Registry* registry, TvProfile profile);
    static QCoro::Task<void> _start(QPointer<TvWhoState> self, QStringList keys);
    static QCoro::Task<void> _accept(QPointer<TvWhoState> self, TvInviteEntry entry);

    bool m_several = false;
    QStringList m_picked;
    QString m_error;
    QStringList m_keys;
    QVariantList m_profileFacts;
    QVariantList m_inviteButtons;
    reg::Subscription m_profiles;
    reg::Subscription m_entries;
};

class TvAddProfileState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    explicit TvAddProfileState(QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    QString error() const { return m_error; }

    // A press while a sign-in runs is ignored.
    Q_INVOKABLE void add(const QString& username, const QString& password);
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();

private:
    static QCoro::Task<void> _add(QPointer<TvAddProfileState> self, QString username,
                                  QString password);
    bool m_busy = false;
    QString m_error;
};

} // namespace ombla
