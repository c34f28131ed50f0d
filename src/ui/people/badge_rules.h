#pragma once

// What the badge views show: a tile's small line, the badges page's state,
// title and count, and the unlock celebration's confetti. Plain values in
// and out, so every rule is tested without a view.

#include "api/models/fun_models.h"

#include <QColor>
#include <QList>
#include <QMatrix4x4>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// The line under a badge's name: its earned date ("Feb 14, 2026", local
// time), "Not yet", or the progress ("2 / 5").
QString badgeTileLine(const models::CoupleBadge& badge);

struct BadgesPageFacts
{
    bool badgesFlag = true;
    bool streaksFlag = true;
    bool loading = false;
    // The badges failed to load and none are known.
    bool failed = false;
    QList<models::CoupleBadge> badges;
    // The streak, while streaks are on and it has a value.
    std::optional<models::Streak> streak;
    // The label of the streak's group, if it has one.
    std::optional<QString> groupLabel;
};

// "off", "loading", "error" or "known", in that order of precedence.
QString badgesPageState(const BadgesPageFacts& f);
// "Badges with <label>" when the streak's group has a label, else "Our badges".
QString badgesPageTitle(const BadgesPageFacts& f);
// "Watch something together…" for no badges, else "3 of 7 earned together".
QString badgesCountLine(const BadgesPageFacts& f);
// A streak of at least one week is known.
bool badgesStreakChip(const BadgesPageFacts& f);

// One confetti piece: its direction, speed in [0.5, 1.5) and colour.
struct ConfettiBit
{
    double angle = 0;
    double speed = 1;
    QColor colour;
};
// The 70 pieces of a badge's burst, the same every time for one badge id:
// angle, speed and colour drawn in turn for each piece from a generator
// seeded by a hash of the id. accent is the look's accent colour.
QList<ConfettiBit> confettiFor(const QString& badgeId, const QColor& accent);

// depthTurn (ui/depth_turn.h) by `angle` radians about the vertical axis
// through (cx, cy), with `perspective` as its depth factor.
QMatrix4x4 perspectiveTurnY(double angle, double cx, double cy, double perspective);

// The rules for QML: BadgeLook.tileLine(badge), BadgeLook.confetti(id, accent).
class BadgeLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString tileLine(const QVariant& badge) const;
    // The streak of the streak entry as a view reads it, undefined while it
    // has none.
    Q_INVOKABLE QVariant streakOf(const QVariant& entry) const;
    // [{angle, speed, colour}, …]
    Q_INVOKABLE QVariantList confetti(const QString& badgeId, const QColor& accent) const;
    // A turn by angle radians about the vertical axis through (cx, cy),
    // seen with the given perspective, for an item's Matrix4x4 transform.
    Q_INVOKABLE QMatrix4x4 turnY(double angle, double cx, double cy, double perspective) const
    {
        return perspectiveTurnY(angle, cx, cy, perspective);
    }
};

} // namespace ombla
