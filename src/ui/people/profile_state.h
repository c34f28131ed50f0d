#pragma once

// The state of the profile views and the account menu for QML, gathered
// from the registry and worded by the profile rules; it follows every
// entry the rules read for as long as the view lives.

#include "registry/registry.h"
#include "ui/people/profile_rules.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ombla {

// Who is signed in, as both views show it.
class ProfileUserState : public QObject
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY changed)
    Q_PROPERTY(QVariant user READ user NOTIFY changed)
    Q_PROPERTY(QString name READ name NOTIFY changed)
    Q_PROPERTY(QString username READ username NOTIFY changed)
    Q_PROPERTY(QString avatar READ avatar NOTIFY changed)
    Q_PROPERTY(QString role READ role NOTIFY changed)
    Q_PROPERTY(bool roleChip READ roleChip NOTIFY changed)
    Q_PROPERTY(int incoming READ incoming NOTIFY changed)
    Q_PROPERTY(bool peopleDot READ peopleDot NOTIFY changed)
public:
    explicit ProfileUserState(QObject* parent = nullptr);
    ~ProfileUserState() override;

    bool signedIn() const { return m_facts.signedIn; }
    QVariant user() const { return m_user; }
    // The display name, else the username; "You" when nobody is known.
    QString name() const { return m_name; }
    QString username() const { return m_username; }
    QString avatar() const { return m_avatar; }
    QString role() const { return m_role; }
    bool roleChip() const { return roleChipShown(m_role); }
    int incoming() const { return m_facts.incoming; }
    bool peopleDot() const { return peopleDotShown(m_facts); }

Q_SIGNALS:
    void changed();

protected:
    // Gathers the facts again and tells the view.
    virtual void refresh();
    void follow(reg::Subscription subscription) { m_subs.push_back(std::move(subscription)); }
    ProfileFacts m_facts;

private:
    QVariant m_user;
    QString m_name;
    QString m_username;
    QString m_avatar;
    QString m_role;
    std::vector<reg::Subscription> m_subs;
};

// The account menu: its entries as the menu opens, and signing out.
class ProfileMenuState : public ProfileUserState
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit ProfileMenuState(QObject* parent = nullptr);

    // The entries in order, with the updater's label when it offers one
    // (undefined otherwise).
    Q_INVOKABLE QVariantList entries(const QVariant& update) const;
    // Signs out at once; the menu asks nothing first.
    Q_INVOKABLE void signOut();

protected:
    void refresh() override;

private:
    bool m_adminEntry = false;
};

// The profile body: the header's user, the streak line and the links.
class ProfileState : public ProfileUserState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool phoneLayout READ phoneLayout WRITE setPhoneLayout NOTIFY changed)
    Q_PROPERTY(QVariantList extras READ extras NOTIFY changed)
    Q_PROPERTY(bool streakShown READ streakShown NOTIFY changed)
    Q_PROPERTY(QVariant streak READ streak NOTIFY changed)
    Q_PROPERTY(QString streakText READ streakText NOTIFY changed)
    Q_PROPERTY(QString streakLabel READ streakLabel NOTIFY changed)
public:
    explicit ProfileState(QObject* parent = nullptr);

    bool phoneLayout() const { return m_facts.phoneLayout; }
    void setPhoneLayout(bool phone);
    QVariantList extras() const { return profileRowsVariant(profileExtras(m_facts)); }
    bool streakShown() const { return profileStreakText(m_facts).has_value(); }
    QVariant streak() const;
    QString streakText() const { return profileStreakText(m_facts).value_or(QString()); }
    QString streakLabel() const { return m_streakLabel; }

protected:
    void refresh() override;

private:
    bool m_followsStreak = false;
    bool m_followsGroups = false;
    QString m_streakLabel;
};

// The streak chip's look for QML: StreakLook.label(weeks, group label)...
class StreakLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE double flameSize(qint64 weeks) const { return streakFlameSize(weeks); }
    Q_INVOKABLE QString tooltip(const QVariant& streak) const;
    // Whether a chip showing this streak plays its bump now: once per
    // counted streak week, across the places that show a chip and across
    // restarts. A true answer records the week as bumped.
    Q_INVOKABLE bool takeBump(const QVariant& streak) const;
};

} // namespace ombla
