#pragma once

// The card that invites a member who enjoys the app to host a server of
// their own: at most twice per installation, after enough good shared
// viewings, three weeks apart, never for admins and never after "No thanks".

#include "growth/growth_state.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <functional>

// A build may name the maker's site; without it the card has no guide to open.
#ifndef OMBLA_MAKER_SITE
#define OMBLA_MAKER_SITE ""
#endif

namespace ombla {

inline constexpr qint64 kNudgeGapSeconds = 1'814'400; // 21 days
inline constexpr qint64 kNudgeMaxShowings = 2;

bool hostNudgeDue(const GrowthState& state, bool isAdmin, const QDateTime& now, bool signedIn);

// The card's state in this run of the app; never stored.
enum class NudgeRun { notYet, showing, closed };

class NudgeThisRun : public reg::StateHolder<NudgeRun>
{
public:
    NudgeRun build(reg::Ref&) override { return NudgeRun::notYet; }
    void set(NudgeRun next)
    {
        if (next != state())
            setState(next);
    }
};
extern const reg::StateProvider<NudgeThisRun> nudgeThisRunProvider;

// The web site that hosts the install guide; empty when this build names
// none, and then "See how" only closes the card.
extern const reg::ValueProvider<QString> makerSiteProvider;
// The install guide on the maker's site, or an empty address.
QUrl installGuideUrl(const QString& site);

// The clock the card reads.
extern const reg::ValueProvider<std::function<QDateTime()>> nudgeClockProvider;

// Whether the home page places the card: always while this run shows it,
// never once closed, else the rule above.
bool buildHostNudgeWanted(reg::Ref& ref);
extern const reg::ValueProvider<bool> hostNudgeWantedProvider;

// The card's actions, for the view.
class HostNudge : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool wanted READ wanted NOTIFY changed)
public:
    explicit HostNudge(QObject* parent = nullptr);

    bool wanted() const { return m_wanted; }
    // After the card's first frame: counts the showing once per run.
    Q_INVOKABLE void shown();
    // "See how": opens the guide without waiting, closes for this run.
    Q_INVOKABLE void seeHow();
    // "No thanks": never again.
    Q_INVOKABLE void never();
    // "Not now": closed until the next start.
    Q_INVOKABLE void notNow();

Q_SIGNALS:
    void changed();

private:
    bool m_wanted = false;
    reg::Subscription m_sub;
};

} // namespace ombla
