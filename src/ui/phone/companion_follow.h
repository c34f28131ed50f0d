#pragma once

// What the phone layout's now-watching bar and companion page show of one
// other device: its newest item in the companion list (kept, once the
// device stops, in the stopped form), the position run on from its last
// report and redrawn every second, and the commands sent to it.

#include "companion/companion_session.h"
#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "registry/registry.h"

#include <QObject>
#include <QQmlParserStatus>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

namespace companionView {
// "Title · S1 E2 · Pilot", or the title alone.
QString titleLine(const CompanionSession& item);
// The progress bar's face for a value and a duration: {enabled, to, value,
// left, right}. The bar runs to 1 when the duration is 0; the left time is
// the value as it is, the right time the rest clamped to 0..duration.
QVariantMap progress(double value, double duration, bool seekable);
// The label of a participant: "You" for the signed-in user, else the
// display name, else "Someone".
QString personLabel(const models::UserRef& person, qint64 me);
} // namespace companionView

class CompanionFollow : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    // The followed device; below 0 the list's first item, whichever it is.
    // A number in QML: Qt 6.4 assigns no literal to a 64-bit property.
    Q_PROPERTY(double device READ qmlDevice WRITE setQmlDevice NOTIFY deviceChanged)
    Q_PROPERTY(bool hasItem READ hasItem NOTIFY changed)
    // The device is in the list now; false for the kept last item.
    Q_PROPERTY(bool playing READ playing NOTIFY changed)
    Q_PROPERTY(QVariant item READ item NOTIFY changed)
    Q_PROPERTY(QString titleLine READ titleLine NOTIFY changed)
    Q_PROPERTY(QString heading READ heading NOTIFY changed)
    Q_PROPERTY(double position READ position NOTIFY ticked)
    // {enabled, to, value, left, right} of the seek bar.
    Q_PROPERTY(QVariantMap progress READ progress NOTIFY ticked)
    // position / duration within 0..1; -1 without a duration.
    Q_PROPERTY(double fraction READ fraction NOTIFY ticked)
    Q_PROPERTY(QString error READ error NOTIFY changed)
public:
    explicit CompanionFollow(QObject* parent = nullptr);

    qint64 device() const { return m_device; }
    void setDevice(qint64 device);
    double qmlDevice() const { return double(m_device); }
    void setQmlDevice(double device) { setDevice(qint64(device)); }
    bool hasItem() const { return m_item.has_value(); }
    bool playing() const { return m_playing; }
    QVariant item() const;
    QString titleLine() const;
    QString heading() const;
    double position() const;
    QVariantMap progress() const;
    double fraction() const;
    QString error() const { return m_error; }

    // The seek bar follows the finger and stops redrawing from the clock.
    Q_INVOKABLE void drag(double value);
    // Ends a drag and seeks there.
    Q_INVOKABLE void release(double value);
    Q_INVOKABLE void send(const QVariantMap& command);
    // The bar's toggle: nothing is shown of its outcome.
    Q_INVOKABLE void toggle();
    // The list fetched again, as the page does when it opens.
    Q_INVOKABLE void reload();

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void deviceChanged();
    void changed();
    void ticked();

private:
    void _read();
    QCoro::Task<void> _send(Json command, bool showError);

    reg::Registry* m_registry = nullptr;
    qint64 m_device = -1;
    std::optional<CompanionSession> m_item;
    bool m_playing = false;
    std::optional<double> m_drag;
    QString m_error;
    Timer m_tick;
    reg::Subscription m_watch;
    AliveToken m_alive;
};

} // namespace ombla
