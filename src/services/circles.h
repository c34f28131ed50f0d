#pragma once

// The user's circles and which circle (or which picked people) the social
// views are about, remembered per account in circle.json.

#include "api/models/circle_models.h"
#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/refetched_list.h"
#include "services/sse_parser.h"

#include <QList>
#include <QString>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class OmblaApi;

// The circles (invitations apart) through the catalog cache under
// "circles", refetched 300 ms after the last of a burst of circle or hello
// events. Every operation answers none on success, after the list has been
// fetched again, or the sentence to show; a failure changes nothing.
class CirclesNotifier : public RefetchedHolder<QList<models::Circle>>
{
    Q_OBJECT
public:
    static constexpr qint64 kRefetchDelayMs = 300;

    reg::AsyncValue<QList<models::Circle>> build(reg::Ref& ref) override;

    // The circles the user is invited to, from the last good fetch.
    const QList<models::Circle>& invites() const { return m_invites; }

    QCoro::Task<std::optional<QString>> create(std::optional<QString> color,
                                               std::optional<QString> emoji,
                                               QList<qint64> memberIds, QString name);
    QCoro::Task<std::optional<QString>> rename(models::Circle circle, std::optional<QString> color,
                                               std::optional<QString> emoji, QString name);
    QCoro::Task<std::optional<QString>> remove(models::Circle circle);
    QCoro::Task<std::optional<QString>> leave(models::Circle circle);
    QCoro::Task<std::optional<QString>> accept(models::Circle circle);
    QCoro::Task<std::optional<QString>> decline(models::Circle circle);
    QCoro::Task<std::optional<QString>> addMembers(models::Circle circle, QList<qint64> userIds);
    QCoro::Task<std::optional<QString>> removeMember(models::Circle circle, qint64 userId);

    // The sentence of a failed circle operation: offline, the manager rule
    // (403), the server's own words (400), else "Couldn't <what>. ...".
    static std::optional<QString> friendlyCircleError(std::exception_ptr error,
                                                      const QString& what);

protected:
    QCoro::Task<QList<models::Circle>> fetchNow() override;

private:
    // Sends one operation, then refetches before answering.
    QCoro::Task<std::optional<QString>> _run(QCoro::Task<Json> call, QString what);

    QList<models::Circle> m_invites;
    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<CirclesNotifier> circlesProvider;

extern const reg::ValueProvider<QList<models::Circle>> circleInvitesProvider;

// Where the choice of circle or picked people is kept for this account;
// none without a support folder.
std::optional<QString> circleFilePath(reg::Ref& ref);

// The chosen circle; none is the default view.
class SelectedCircleNotifier : public reg::StateHolder<std::optional<qint64>>
{
    Q_OBJECT
public:
    std::optional<qint64> build(reg::Ref& ref) override;
    void select(std::optional<qint64> circleId);
    // Picking people forgets the circle, in memory only.
    void _clearInMemory();
};
extern const reg::StateProvider<SelectedCircleNotifier> selectedCircleProvider;

// The picked people, ascending and without repeats.
class SelectedWithNotifier : public reg::StateHolder<QList<qint64>>
{
    Q_OBJECT
public:
    QList<qint64> build(reg::Ref& ref) override;
    void select(QList<qint64> userIds);
    // Choosing a circle forgets the picked people, in memory only.
    void _clearInMemory();
};
extern const reg::StateProvider<SelectedWithNotifier> selectedWithProvider;

// Whether the recap is about the whole server rather than the current
// group; off at every build.
class WholeServerNotifier : public reg::StateHolder<bool>
{
    Q_OBJECT
public:
    bool build(reg::Ref& ref) override;
    Q_INVOKABLE void set(bool on)
    {
        if (on != state())
            setState(on);
    }
};
extern const reg::StateProvider<WholeServerNotifier> wholeServerProvider;

// The circle the data is scoped to: the chosen one unless it is the
// default circle or no longer in the loaded list.
std::optional<qint64> buildCircleScope(reg::Ref& ref);
extern const reg::ValueProvider<std::optional<qint64>> circleScopeProvider;

// The circle the views name: the chosen one, else the default circle.
std::optional<models::Circle> buildCurrentCircle(reg::Ref& ref);
extern const reg::ValueProvider<std::optional<models::Circle>> currentCircleProvider;

// The cache key of an answer scoped by circle: base, or base_c<id>.
QString scopedKey(const QString& base, std::optional<qint64> circleId);

} // namespace ombla
