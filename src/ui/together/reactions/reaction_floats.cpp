/*
 * Makes floating reactions, computes their flight and keeps the list of those on screen.
 * FloatingReaction::make gives each bubble a key, used to remove it, and a seed, from which
 * FloatPath::fromSeed derives the same path each time. FloatPath::at is a pure function of time
 * and height, so a view can ask for a frame without stored state. ReactionFloatController wraps
 * its list changes in the model's begin and end calls and then reports through _changed.
 */
#include "ui/together/reactions/reaction_floats.h"

#include "core/seeded_random.h"

#include <QEasingCurve>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombla {

namespace {

SeededRandom& sharedFloatRng()
{
    // Seeded once, on first use; later calls continue the same sequence, so successive bubbles get
    // different seeds.
    static SeededRandom rng(QRandomGenerator::global()->generate64());
    return rng;
}

double clamp01(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

} // namespace

FloatingReaction FloatingReaction::make(QString emoji, std::optional<models::UserRef> user,
                                        QString caption)
{
    // Counts up from 1, so the default key 0 never belongs to a made bubble. The counter has no
    // lock: call make from one thread.
    static qint64 nextKey = 0;
    FloatingReaction r;
    r.emoji = std::move(emoji);
    r.hasUser = user.has_value();
    if (user)
        r.user = *user;
    r.caption = std::move(caption);
    // The mask keeps the low 30 bits, a range that a double carries exactly when SeedRole hands
    // the seed to QML.
    r.seed = std::uint32_t(sharedFloatRng().nextU64() & 0x3FFFFFFFu);
    r.key = ++nextKey;
    return r;
}

FloatPath FloatPath::fromSeed(std::uint32_t seed)
{
    // The order of the four draws is part of the path: swapping two lines would give the same seed
    // a different flight.
    SeededRandom rng(seed);
    FloatPath p;
    p.lane = rng.nextDouble();
    p.phase = rng.nextDouble() * 2 * std::numbers::pi;
    p.sway = 14 + 16 * rng.nextDouble();
    p.rise = 0.42 + 0.16 * rng.nextDouble();
    return p;
}

// The three pieces meet at 1.28 (t 0.14) and 1.0 (t 0.24) and end at 0.86. OutBack overshoots its
// end value, so the scale briefly passes 1.28 during the pop.
double floatPop(double t)
{
    t = clamp01(t);
    static const QEasingCurve outBack(QEasingCurve::OutBack);
    static const QEasingCurve inOut(QEasingCurve::InOutCubic);
    if (t < 0.14)
        return 0.2 + (1.28 - 0.2) * outBack.valueForProgress(t / 0.14);
    if (t < 0.24)
        return 1.28 + (1.0 - 1.28) * inOut.valueForProgress((t - 0.14) / 0.10);
    return 1.0 + (0.86 - 1.0) * ((t - 0.24) / 0.76);
}

FloatFrame FloatPath::at(double t, double height) const
{
    t = clamp01(t);
    const double h = height > 0 && std::isfinite(height) ? height : 800.0;
    const double pi = std::numbers::pi;
    const double easeOutCubic = 1 - std::pow(1 - t, 3);
    FloatFrame f;
    // With height 800 and rise 0.5 the bubble climbs from 120 to 520, and is already at 470 by t
    // 0.5.
    f.bottom = 120 + h * rise * easeOutCubic;
    // The lane sets a base between 56 and 166; the swing around it narrows to 60 % by the end.
    f.right = 56 + 110 * lane + sway * (1 - 0.4 * t) * std::sin(4.4 * pi * t + phase);
    // Half visible at t 0.04, full from 0.08 to 0.72, half again at 0.86.
    f.opacity = clamp01(t < 0.08 ? t / 0.08 : t <= 0.72 ? 1.0 : 1 - (t - 0.72) / 0.28);
    f.tilt = 0.18 * std::sin(3 * pi * t + phase);
    f.scale = floatPop(t);
    return f;
}

void ReactionFloatController::add(FloatingReaction reaction)
{
    // Row 0 is the oldest because new bubbles are appended. Removal and insertion are announced to
    // views separately, but _changed runs once, after both.
    if (m_items.size() >= kMax) {
        beginRemoveRows({}, 0, 0);
        m_items.removeFirst();
        endRemoveRows();
    }
    const int row = int(m_items.size());
    beginInsertRows({}, row, row);
    m_items << std::move(reaction);
    endInsertRows();
    _changed();
}

void ReactionFloatController::remove(qint64 key)
{
    // Searched by key because rows shift whenever an earlier bubble goes.
    for (int i = 0; i < m_items.size(); ++i) {
        if (m_items[i].key != key)
            continue;
        beginRemoveRows({}, i, i);
        m_items.removeAt(i);
        endRemoveRows();
        _changed();
        return;
    }
}

void ReactionFloatController::_changed()
{
    // Runs after the end calls, so listeners see the finished list.
    Q_EMIT countChanged();
    if (onChange)
        onChange();
}

int ReactionFloatController::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ReactionFloatController::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_items.size())
        return {};
    const FloatingReaction& r = m_items[index.row()];
    switch (role) {
    case EmojiRole:
        return r.emoji;
    case NameRole:
        return r.hasUser ? r.user.name() : QString();
    case AvatarRole:
        return r.hasUser ? r.user.qmlAvatar() : QVariant();
    case HasUserRole:
        return r.hasUser;
    case CaptionRole:
        return r.caption;
    case SeedRole:
        return double(r.seed);
    case KeyRole:
        return double(r.key);
    default:
        return {};
    }
}

QHash<int, QByteArray> ReactionFloatController::roleNames() const
{
    return {{EmojiRole, "emoji"},   {NameRole, "name"}, {AvatarRole, "avatar"},
            {HasUserRole, "hasUser"}, {CaptionRole, "caption"}, {SeedRole, "seed"},
            {KeyRole, "key"}};
}

} // namespace ombla

#include "moc_reaction_floats.cpp"
