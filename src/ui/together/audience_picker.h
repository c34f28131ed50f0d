#pragma once

// "Watch together with…": whom a new session invites. The model waits for
// the circles (and, on a server with connections, the connections), then
// offers the people the user knows, closest first; the search narrows the
// list and finds further connected people on the server; a circle's chip
// picks its people at once; inviting people who do not know each other
// asks first. Every answer that comes back after the dialog closed, or
// after the text on screen changed, is dropped.

#include "api/models/circle_models.h"
#include "api/models/together_models.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/gadget_list_model.h"
#include "registry/registry.h"
#include "services/together/together_controller.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// One person's row of the picker.
struct AudienceRow
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(QString line MEMBER line)
    Q_PROPERTY(bool picked MEMBER picked)
    Q_PROPERTY(bool needsUpdate MEMBER needsUpdate)
public:
    qint64 id = 0;
    models::UserRef user;
    QString line;
    bool picked = false;
    bool needsUpdate = false;
    bool operator==(const AudienceRow&) const = default;
};

class AudiencePickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Loaded enough to open: the circles and connections settled.
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool social READ social NOTIFY changed)
    Q_PROPERTY(QString hint READ hint NOTIFY changed)
    Q_PROPERTY(bool searchShown READ searchShown NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // AudienceRow of the people the query lets through; rows are matched by
    // person, so a change never sends a scrolled list back to its top.
    Q_PROPERTY(QAbstractItemModel* rows READ rowModel CONSTANT)
    // [{id, label, selected}]
    Q_PROPERTY(QVariantList chips READ chips NOTIFY changed)
    // "spinner", "list" or "empty".
    Q_PROPERTY(QString body READ body NOTIFY changed)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY changed)
    // "No one by that name.", "Looking…" or "".
    Q_PROPERTY(QString noMatchLine READ noMatchLine NOTIFY changed)
    Q_PROPERTY(bool requestShown READ requestShown NOTIFY changed)
    Q_PROPERTY(QString requestTitle READ requestTitle NOTIFY changed)
    Q_PROPERTY(QVariant requestReply READ requestReply NOTIFY changed)
    Q_PROPERTY(bool requesting READ requesting NOTIFY changed)
    Q_PROPERTY(QString footer READ footer NOTIFY changed)
    Q_PROPERTY(int pickedCount READ pickedCount NOTIFY changed)
public:
    static constexpr qint64 kSearchDelayMs = 250;

    explicit AudiencePickerModel(QObject* parent = nullptr);
    ~AudiencePickerModel() override;
    void setRegistry(reg::Registry* registry) { m_registry = registry; }

    bool ready() const { return m_ready; }
    bool social() const { return m_social; }
    QString hint() const;
    bool searchShown() const;
    QString query() const { return m_query; }
    void setQuery(const QString& query);
    QList<AudienceRow> rows() const;
    QAbstractItemModel* rowModel() { return &m_rows; }
    QVariantList chips() const;
    QString body() const;
    QString emptyText() const;
    QString noMatchLine() const;
    bool requestShown() const;
    QString requestTitle() const;
    QVariant requestReply() const { return m_reply ? QVariant(*m_reply) : QVariant(); }
    bool requesting() const { return m_requesting; }
    QString footer() const;
    int pickedCount() const { return int(m_picked.size()); }

    // Starts watching the people; loaded() once the circles and connections
    // have settled (a failed load counts as settled).
    Q_INVOKABLE void load();
    Q_INVOKABLE void toggle(qint64 userId);
    Q_INVOKABLE void tapChip(qint64 circleId);
    // Enter in the search field: ticks the first invitable match of the
    // query and empties the field (queryCleared()), else invites.
    Q_INVOKABLE void enter();
    // "Invite": asks about strangers when needed (strangersFound(text)),
    // then finished(audience).
    Q_INVOKABLE void invite();
    // "Invite anyway".
    Q_INVOKABLE void confirmStrangers();
    Q_INVOKABLE void sendRequest();
    // The dialog closed: forgets everything and drops what is on its way.
    Q_INVOKABLE void reset();

Q_SIGNALS:
    void changed();
    void loaded();
    void queryCleared();
    void strangersFound(const QString& text);
    void finished(const QVariant& audience);

private:
    struct Candidate
    {
        models::UserRef user;
        QString line;
    };

    reg::Registry* registry() const;
    void watch();
    void recompute();
    void checkLoaded();
    bool isOpen(quint64 generation) const { return generation == m_generation && m_ready; }
    QList<qint64> invitableMatches() const;
    QList<QString> knownUsernames() const;
    std::optional<QString> usernameOf(qint64 id) const;
    QCoro::Task<void> _search(QString text, quint64 generation);
    QCoro::Task<void> _request(QString text, quint64 generation);
    QCoro::Task<void> _invite(QList<qint64> picked, quint64 generation);
    void finish();

    reg::Registry* m_registry = nullptr;
    std::vector<reg::Subscription> m_subs;
    reg::GadgetListModel<AudienceRow> m_rows;
    quint64 m_generation = 0;
    bool m_waiting = false;
    bool m_ready = false;

    // Read on every change of what is watched.
    bool m_social = false;
    qint64 m_me = 0;
    QList<models::Circle> m_circles;
    bool m_circlesLoading = false;
    bool m_connectionsLoading = false;
    bool m_knownEmpty = true;
    std::vector<Candidate> m_candidates;
    QHash<qint64, QString> m_usernames;
    QSet<qint64> m_needsUpdate;

    // The dialog's own state.
    QString m_query;
    QList<qint64> m_picked;
    std::optional<models::Circle> m_pickedCircle;
    bool m_seeded = false;
    QList<models::UserRef> m_found;
    QHash<qint64, QString> m_foundUsernames;
    QString m_lastSearched;
    Timer m_searchTimer;
    std::optional<QString> m_reply;
    bool m_requesting = false;
    bool m_inviting = false;
};

} // namespace ombla
