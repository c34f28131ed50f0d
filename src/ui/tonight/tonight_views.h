#pragma once

// The rules behind tonight's views: the mood chips, the grid of titles
// that suit a mood and are downloaded for everyone (the titles downloaded
// here while the server cannot answer), the tonight sheet's suggestions
// with whom they are for and the bedtime line, and the start of a session
// for a title once the audience is picked.

#include "api/models/fun_models.h"
#include "registry/registry.h"
#include "services/together/together_controller.h"
#include "services/tonight_entries.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlparserstatus.h>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// The picks a mood's grid offers: the server's picks ready for the user and
// for every other person (at least two people when there are no others),
// else, when the suggestions failed, the titles downloaded here whose
// offline card suits the mood. The title playing is never offered.
QList<models::TonightPick> moodGridPicks(const reg::AsyncValue<models::Tonight>& tonight, qint64 me,
                                         const QList<qint64>& others,
                                         std::optional<qint64> excludeTitleId,
                                         std::optional<models::Mood> mood,
                                         const QList<qint64>& downloadedHere,
                                         const OfflineCardLookup& offlineCard);

// "Ready for everyone ✓" (more than two people) or "Ready for both ✓" when
// the pick is ready for the user and everyone else, else "Runs past
// bedtime" when it does not fit, else "".
QString pickStatusText(const models::TonightPick& pick, qint64 me, const QList<qint64>& others,
                       qint64 groupCount);

// Mood chips: [{wire, label, emoji}] in the picker's order.
class TonightRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QVariantList moods() const;
};

// One member of the suggestions, kept alive while this object reads it:
// only while `active` (the view that shows it is shown), so a view shown
// again fetches again, and each time it starts over with any mood.
class TonightWatch : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    // A mood's wire name, or "" for any mood.
    Q_PROPERTY(QString mood READ mood WRITE setMood NOTIFY moodChanged)
    // A title left out of the grid (the one playing), 0 for none.
    Q_PROPERTY(qint64 excludeTitleId MEMBER m_exclude WRITE setExclude NOTIFY changed)
    // "loading", "failed" or "loaded".
    Q_PROPERTY(QString status READ status NOTIFY changed)
    // The sheet's picks in the server's order: [{pick, title, rank, status,
    // ready}] (status is pickStatusText).
    Q_PROPERTY(QVariantList picks READ picks NOTIFY changed)
    // The mood grid's picks: [{pick, title, tip}].
    Q_PROPERTY(QVariantList gridPicks READ gridPicks NOTIFY changed)
    // The bedtime line once the suggestions loaded, else "".
    Q_PROPERTY(QString bedtime READ bedtime NOTIFY changed)
    // Whom the suggestions are for: [{label, value}] ("Everyone you see" last,
    // value undefined), empty when the drop-down is not shown.
    Q_PROPERTY(QVariantList withEntries READ withEntries NOTIFY changed)
    Q_PROPERTY(int withIndex READ withIndex NOTIFY changed)
public:
    explicit TonightWatch(QObject* parent = nullptr);
    void setRegistry(reg::Registry* registry) { m_registry = registry; }
    void classBegin() override {}
    void componentComplete() override;

    bool active() const { return m_active; }
    void setActive(bool active);
    QString mood() const;
    void setMood(const QString& wire);
    void setExclude(qint64 id);
    QString status() const { return m_status; }
    QVariantList picks() const { return m_picks; }
    QVariantList gridPicks() const { return m_grid; }
    QString bedtime() const { return m_bedtime; }
    QVariantList withEntries() const { return m_with; }
    int withIndex() const { return m_withIndex; }

    // The drop-down's choice: a user id, or undefined for everyone.
    Q_INVOKABLE void chooseWith(const QVariant& userId);

Q_SIGNALS:
    void activeChanged();
    void moodChanged();
    void changed();

private:
    reg::Registry* registry() const;
    void subscribe();
    void release();
    qint64 me() const;
    QList<qint64> others() const;
    reg::AsyncValue<models::Tonight> tonight() const;
    // What the views read is worked out once per change, after the change
    // has settled, so a binding never reads the registry while it updates.
    void later();
    void recompute();
    QString computeStatus() const;
    QVariantList computePicks() const;
    QVariantList computeGrid() const;
    QString computeBedtime() const;
    QVariantList computeWith() const;
    int computeWithIndex(const QVariantList& entries) const;

    reg::Registry* m_registry = nullptr;
    std::optional<models::Mood> m_mood;
    qint64 m_exclude = 0;
    std::vector<reg::Subscription> m_subs;
    bool m_active = true;
    bool m_complete = false;
    bool m_started = false;
    bool m_pending = false;
    QString m_status = QStringLiteral("loading");
    QVariantList m_picks;
    QVariantList m_grid;
    QString m_bedtime;
    QVariantList m_with;
    int m_withIndex = -1;
};

// Creates the session for a picked audience: lobbyWanted() when it was
// made, failed(sentence) when the server could not be reached or refused.
class TogetherStarter : public QObject
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TogetherStarter(QObject* parent = nullptr);
    void setRegistry(reg::Registry* registry) { m_registry = registry; }
    Q_INVOKABLE void create(qint64 titleId, const QVariant& episodeId, const QVariant& audience);

Q_SIGNALS:
    void lobbyWanted();
    void failed(const QString& message);

private:
    QCoro::Task<void> _create(qint64 titleId, std::optional<qint64> episodeId,
                              TogetherAudience audience);
    reg::Registry* m_registry = nullptr;
};

} // namespace ombla
