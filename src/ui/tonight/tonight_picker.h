#pragma once

// The state of the spin-the-reel picker that chooses tonight's title from
// Our List: the pool it draws from (everything, or only what everyone
// wants), the running spin and where it lands, the landing's confetti,
// and what the landed pick offers. The view drives the two animations and
// writes their progress here; everything the reel shows follows from it.

#include "api/models/shared_list_models.h"
#include "core/seeded_random.h"
#include "registry/registry.h"
#include "ui/catalog/card_actions.h"
#include "ui/tonight/tonight_reel.h"
#include "ui/tonight/tonight_reel_painters.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <cmath>

#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// The landed pick's download: the title page's primary file queued, and
// the snack bar's sentence. No file, or no answer from the server, reads
// as offline; a failure the server answered, or one here, asks to try
// again.
QCoro::Task<SnackMessage> downloadPick(reg::Registry* registry, models::TitleCard title);

// The reel's layout rules for the view, one call per poster and frame.
class TonightReelRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE ombla::ReelGeometry geometry(double areaWidth, double areaHeight) const
    {
        return reelGeometry(areaWidth, areaHeight);
    }
    Q_INVOKABLE int windowSize(int reach) const { return reelWindowSize(reach); }
    Q_INVOKABLE double slotFor(int k, double position, int reach) const
    {
        return double(reelSlotFor(k, position, reach));
    }
    Q_INVOKABLE ombla::ReelSlotLook look(double f, double spacing, bool landed, double pop) const
    {
        return reelSlotLook(f, spacing, landed, pop);
    }
    Q_INVOKABLE double blur(double velocity) const { return reelBlur(velocity); }
    // Degrees.
    Q_INVOKABLE double pointerSwing(double position, double velocity) const
    {
        return reelPointerSwing(position, velocity) * 180.0 / M_PI;
    }
};

class TonightPickerModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // The list the picker was opened with (WatchlistItem values), taken as
    // it is: later changes of the list do not reach an open picker.
    Q_PROPERTY(QVariantList items READ items WRITE setItems NOTIFY changed)
    Q_PROPERTY(bool onlyBoth READ onlyBoth NOTIFY changed)
    Q_PROPERTY(int poolSize READ poolSize NOTIFY changed)
    // Shown while some, but not all, titles are wanted by everyone.
    Q_PROPERTY(bool switchShown READ switchShown NOTIFY changed)
    Q_PROPERTY(QString switchLabel READ switchLabel NOTIFY changed)
    // "Shuffling through 20 titles on Our List".
    Q_PROPERTY(QString shufflingLine READ shufflingLine NOTIFY changed)
    Q_PROPERTY(bool spinning READ spinning NOTIFY changed)
    Q_PROPERTY(int spinCount READ spinCount NOTIFY changed)
    Q_PROPERTY(int target READ target NOTIFY changed)
    Q_PROPERTY(double travel READ travel NOTIFY changed)
    // The spin's progress, 0..1 over its 4.6 s; reaching 1 lands it.
    Q_PROPERTY(double spinProgress READ spinProgress WRITE setSpinProgress NOTIFY frame)
    // Where the reel stands, in slots, and how fast it moves.
    Q_PROPERTY(double position READ position NOTIFY frame)
    Q_PROPERTY(double velocity READ velocity NOTIFY frame)
    // The landing's flourish, 0..1 over 1.9 s, the pick's pop, and the
    // backdrop's fade: the first half of the flourish, eased out.
    Q_PROPERTY(double flourish READ flourish WRITE setFlourish NOTIFY flourishChanged)
    Q_PROPERTY(double pop READ pop NOTIFY flourishChanged)
    Q_PROPERTY(double backdropFade READ backdropFade NOTIFY flourishChanged)
    // The pool index of the last landing, -1 while spinning or before one.
    Q_PROPERTY(int landed READ landed NOTIFY changed)
    Q_PROPERTY(QVariant landedItem READ landedItem NOTIFY changed)
    // A ReelBurst: the confetti of the last landing.
    Q_PROPERTY(QVariant burst READ burst NOTIFY changed)
    Q_PROPERTY(QString whoWants READ whoWants NOTIFY changed)
    // The landed pick's action: {kind, label, path}; it follows the title's
    // download jobs while the picker stays open.
    Q_PROPERTY(QVariantMap action READ action NOTIFY actionChanged)
    // How many slots fill half the reel's width (the view's geometry).
    Q_PROPERTY(int reach READ reach WRITE setReach NOTIFY heldChanged)
    // The pool indices whose posters the view draws once each and shows
    // wherever their slots come round (see reelHeldIndices), in a stable
    // order: face k shows faces[k].
    Q_PROPERTY(QList<int> faces READ faces NOTIFY heldChanged)
    // The art the backdrop of the running spin's target (or of the landed
    // pick) shows: its backdrop, else its poster.
    Q_PROPERTY(QString landingBackdrop READ landingBackdrop NOTIFY changed)
public:
    static constexpr int kSpinMs = 4600;
    static constexpr int kFlourishMs = 1900;
    // Posters drawn once and held at most: each holds its 500 by 750
    // picture (1.5 MB) and its drawing at the poster's size.
    static constexpr int kHeldPosters = 24;

    explicit TonightPickerModel(QObject* parent = nullptr);
    void setRegistry(reg::Registry* registry) { m_registry = registry; }

    QVariantList items() const;
    void setItems(const QVariantList& items);
    bool onlyBoth() const { return m_onlyBoth; }
    int poolSize() const { return int(m_pool.size()); }
    bool switchShown() const;
    QString switchLabel() const;
    QString shufflingLine() const;
    bool spinning() const { return m_spinning; }
    int spinCount() const { return m_spinCount; }
    int target() const { return m_spin.target; }
    double travel() const { return m_spin.travel; }
    double spinProgress() const { return m_progress; }
    void setSpinProgress(double t);
    double position() const { return m_position; }
    double velocity() const;
    double flourish() const { return m_flourish; }
    void setFlourish(double t);
    double pop() const { return reelPop(m_flourish, m_landed.has_value()); }
    double backdropFade() const;
    int landed() const { return m_landed.value_or(-1); }
    QVariant landedItem() const;
    QVariant burst() const { return QVariant::fromValue(m_burst); }
    QString whoWants() const;
    QVariantMap action() const;
    int reach() const { return m_reach; }
    void setReach(int reach);
    QList<int> faces() const { return m_faces; }
    // The face that shows a slot's title, or -1 when it has none.
    Q_INVOKABLE int faceFor(qint64 slot) const;
    QString landingBackdrop() const;

    // The pool's item a slot of the reel shows.
    Q_INVOKABLE QVariant itemAt(qint64 slot) const;
    // Starts a spin unless one runs or the pool is empty; true when it did
    // (spinStarted() tells the view to run the spin's animation from 0).
    Q_INVOKABLE bool spin();
    // The switch: ignored while a spin runs; a change starts over from the
    // first slot and spins within the new pool.
    Q_INVOKABLE void setOnlyBoth(bool on);
    // Makes the draws repeatable (tests); the picker draws unseeded.
    Q_INVOKABLE void seed(qint64 seed);
    // Queues the landed title's download; answers the snack bar's sentence.
    Q_INVOKABLE QCoro::QmlTask download();
    // The picker closed: the spin stops and the jobs are no longer followed.
    Q_INVOKABLE void reset();

    // Whom the pool holds, in the list's order.
    const QList<models::WatchlistItem>& pool() const { return m_pool; }

Q_SIGNALS:
    void changed();
    void frame();
    void flourishChanged();
    void actionChanged();
    void heldChanged();
    void spinStarted();
    // The spin landed: the view runs the flourish from 0.
    void spinLanded();

private:
    reg::Registry* registry() const;
    void rebuildPool();
    void land();
    void followJobs();
    // True when the faces changed (and heldChanged() was sent).
    bool updateHeld();

    reg::Registry* m_registry = nullptr;
    QList<models::WatchlistItem> m_items;
    QList<models::WatchlistItem> m_pool;
    bool m_onlyBoth = false;
    double m_position = 0;
    ReelSpin m_spin;
    std::optional<int> m_landed;
    int m_spinCount = 0;
    ReelBurst m_burst;
    SeededRandom m_random;
    bool m_spinning = false;
    double m_progress = 0;
    double m_flourish = 0;
    std::optional<reg::Subscription> m_jobs;
    QVariantMap m_action;
    int m_reach = 0;
    QList<int> m_faces;
};

} // namespace ombla
