#pragma once

// Reactions rising over the video: the bubbles on screen now (at most 14,
// oldest first, as a list model so that a new or finished bubble never
// restarts the others' flights) and the path one bubble takes, fixed by
// its seed so it is the same however often its view is rebuilt.

#include "api/models/together_models.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace ombla {

struct FloatingReaction
{
    QString emoji;
    models::UserRef user;
    bool hasUser = false;
    QString caption;
    // 0 .. 2^30 - 1; fixes the path.
    std::uint32_t seed = 0;
    qint64 key = 0;
    // When it was added, on the scheduler's monotonic clock.
    qint64 bornMs = 0;

    // A fresh key and a seed from the one generator all bubbles share.
    static FloatingReaction make(QString emoji, std::optional<models::UserRef> user,
                                 QString caption = {});
};

// One frame of a bubble's flight, in logical pixels from the layer's
// bottom and right edges, and its look.
struct FloatFrame
{
    double bottom = 0;
    double right = 0;
    double opacity = 0;
    double tilt = 0; // radians
    double scale = 0;
};

struct FloatPath
{
    double lane = 0;  // [0, 1)
    double phase = 0; // [0, 2 pi)
    double sway = 0;  // [14, 30)
    double rise = 0;  // [0.42, 0.58)

    static FloatPath fromSeed(std::uint32_t seed);
    // t from 0 to 1 over the flight; height 0 or less (unbounded) is 800.
    FloatFrame at(double t, double height) const;
};

// The scale over the flight: a pop to 1.28, a settle to 1, a slow shrink.
double floatPop(double t);

class ReactionFloatController : public QAbstractListModel
{
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr int kMax = 14;
    enum Role { EmojiRole = Qt::UserRole + 1, NameRole, AvatarRole, HasUserRole, CaptionRole,
                SeedRole, KeyRole };

    explicit ReactionFloatController(QObject* parent = nullptr) : QAbstractListModel(parent) {}

    // Appends; a 15th pushes the oldest out at once.
    void add(FloatingReaction reaction);
    // The finished flight of key; nothing when it is gone already.
    Q_INVOKABLE void remove(qint64 key);

    const QList<FloatingReaction>& reactions() const { return m_items; }
    int count() const { return int(m_items.size()); }
    // Called after every change, for whoever mirrors the list.
    std::function<void()> onChange;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countChanged();

private:
    void _changed();
    QList<FloatingReaction> m_items;
};

} // namespace ombla
