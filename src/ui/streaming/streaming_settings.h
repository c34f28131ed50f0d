#pragma once

#include "registry/registry.h"
#include "streaming/network_verdict.h"
#include "streaming/streaming_controller.h"
#include "streaming/streaming_models.h"
#include "streaming/streaming_rules.h"

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// How long ago a time was: "just now", "12 min ago", "5 h ago",
// "yesterday", "3 days ago" (whole units towards zero; a time in the
// future is "just now").
QString _ago(const QDateTime& then, const QDateTime& now);

// A factor of the calculation in its shortest decimal form (0.9, 0.85).
QString shortestFactor(double value);

// What one network's row of the block shows.
struct NetworkRowText
{
    // "question", "check", "download" or "clock" (the view maps them to
    // icons); the tint "muted", "mint" or "accent".
    QString icon;
    QString tint;
    QString status;
    QString label;
    bool here = false;
    // Empty without a verdict.
    QString detail;
    bool operator==(const NetworkRowText&) const = default;
    QVariantMap toVariant() const;
};
NetworkRowText _NetworkRow(const QString& label, const std::optional<NetworkVerdict>& verdict,
                           const QDateTime& now, bool here);

// The five explanations of "How we decide" and the summary under its header.
struct HowWeDecideText
{
    QString summary;
    QString speed;
    QString latency;
    QString upload;
    QString bitrate;
    QString home;
    bool operator==(const HowWeDecideText&) const = default;
    QVariantMap toVariant() const;
};
HowWeDecideText howWeDecide(const std::optional<NetworkVerdict>& verdict,
                            const std::optional<StreamingStatus>& status);

// Everything the block shows, from the server's capabilities, the
// streaming state, the gate and the present time.
struct StreamingSettingsView
{
    bool shown = false;
    QString button;
    bool buttonEnabled = true;
    NetworkRowText home;
    NetworkRowText away;
    std::optional<QString> note;
    bool streamSwitch = false;
    bool streamWhenPossible = false;
    bool backgroundSwitch = false;
    bool backgroundOn = false;
    HowWeDecideText decide;
    bool operator==(const StreamingSettingsView&) const = default;
};
StreamingSettingsView streamingSettingsView(bool capable, const StreamingState& state,
                                            const StreamingGate& gate, const QDateTime& now);

// The block's state for the settings page: follows the registry and
// passes the switches and the note's dismissal to the streaming
// controller.
class StreamingSettingsState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(QString button READ button NOTIFY changed)
    Q_PROPERTY(bool buttonEnabled READ buttonEnabled NOTIFY changed)
    Q_PROPERTY(QVariantMap homeRow READ homeRow NOTIFY changed)
    Q_PROPERTY(QVariantMap awayRow READ awayRow NOTIFY changed)
    Q_PROPERTY(QString note READ note NOTIFY changed)
    Q_PROPERTY(bool streamSwitch READ streamSwitch NOTIFY changed)
    Q_PROPERTY(bool streamWhenPossible READ streamWhenPossible NOTIFY changed)
    Q_PROPERTY(bool backgroundSwitch READ backgroundSwitch NOTIFY changed)
    Q_PROPERTY(bool backgroundOn READ backgroundOn NOTIFY changed)
    Q_PROPERTY(QVariantMap decide READ decide NOTIFY changed)
public:
    explicit StreamingSettingsState(QObject* parent = nullptr);
    ~StreamingSettingsState() override;

    const StreamingSettingsView& view() const { return m_view; }
    bool shown() const { return m_view.shown; }
    QString button() const { return m_view.button; }
    bool buttonEnabled() const { return m_view.buttonEnabled; }
    QVariantMap homeRow() const { return m_view.home.toVariant(); }
    QVariantMap awayRow() const { return m_view.away.toVariant(); }
    QString note() const { return m_view.note.value_or(QString()); }
    bool streamSwitch() const { return m_view.streamSwitch; }
    bool streamWhenPossible() const { return m_view.streamWhenPossible; }
    bool backgroundSwitch() const { return m_view.backgroundSwitch; }
    bool backgroundOn() const { return m_view.backgroundOn; }
    QVariantMap decide() const { return m_view.decide.toVariant(); }

    Q_INVOKABLE void setStreamWhenPossible(bool on);
    Q_INVOKABLE void setBackground(bool on);
    Q_INVOKABLE void dismissNote();

Q_SIGNALS:
    void changed();

private:
    void _update();

    reg::Registry* m_registry = nullptr;
    reg::Subscription m_capsSub;
    std::vector<reg::Subscription> m_streamSubs;
    StreamingSettingsView m_view;
};

} // namespace ombla
