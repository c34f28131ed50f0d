#pragma once

// The badge views' state for QML, gathered from the registry and worded by
// the badge rules; each follows the entries it reads while the view lives.

#include "registry/registry.h"
#include "ui/people/badge_rules.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ombla {

// The badges page: which state it is in, its header and its two grids.
class BadgesState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString page READ page NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString countLine READ countLine NOTIFY changed)
    Q_PROPERTY(QVariantList earned READ earned NOTIFY changed)
    Q_PROPERTY(QVariantList upNext READ upNext NOTIFY changed)
    Q_PROPERTY(bool streakShown READ streakShown NOTIFY changed)
    Q_PROPERTY(QVariant streak READ streak NOTIFY changed)
    Q_PROPERTY(QString streakLabel READ streakLabel NOTIFY changed)
public:
    explicit BadgesState(QObject* parent = nullptr);
    ~BadgesState() override;

    QString page() const { return badgesPageState(m_facts); }
    QString title() const { return badgesPageTitle(m_facts); }
    QString countLine() const { return badgesCountLine(m_facts); }
    QVariantList earned() const { return _badges(true); }
    QVariantList upNext() const { return _badges(false); }
    bool streakShown() const { return badgesStreakChip(m_facts); }
    QVariant streak() const;
    QString streakLabel() const;
    // "Try again": drops the failed answer so the list is fetched again.
    Q_INVOKABLE void retry();

Q_SIGNALS:
    void changed();

private:
    void _refresh();
    QVariantList _badges(bool earned) const;

    BadgesPageFacts m_facts;
    bool m_followsBadges = false;
    bool m_followsStreak = false;
    std::vector<reg::Subscription> m_subs;
};

// The unlock celebration's state: the badge at the head of the queue while
// the badges flag is on (undefined otherwise), and dismissing it. While the
// flag is on it keeps the badges entry, and so the queue's feeding from
// live events, alive.
class BadgeUnlockState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant current READ current NOTIFY changed)
    Q_PROPERTY(QString currentId READ currentId NOTIFY changed)
public:
    explicit BadgeUnlockState(QObject* parent = nullptr);
    ~BadgeUnlockState() override;

    QVariant current() const { return m_current; }
    QString currentId() const { return m_currentId; }
    Q_INVOKABLE void pop();

Q_SIGNALS:
    void changed();

private:
    void _refresh();

    QVariant m_current;
    QString m_currentId;
    reg::Subscription m_badges;
    std::vector<reg::Subscription> m_subs;
};

} // namespace ombla
