/*
 * Turns the streaming state into the finished texts and switches of the settings block. The text
 * builders depend on their arguments alone, with the present time passed in, and
 * streamingSettingsView combines them into one comparable value. StreamingSettingsState rebuilds
 * that value when a registry entry it follows changes, and signals QML only if it differs. The
 * switches write to the controller and leave the view alone; their effect comes back by the same
 * route.
 */
#include "ui/streaming/streaming_settings.h"

#include "services/server_caps.h"
#include "ui/streaming/streaming_view_rules.h"

#include <QLocale>

#include <cmath>

namespace ombla {

namespace {

// The limits the verdict puts on the answer time and its swing.
constexpr int kRttLimitMs = 400;
// howWeDecide only prints these two; they test nothing here, so they must match the limits the
// verdict really applies.
constexpr int kJitterLimitMs = 150;

} // namespace

QString _ago(const QDateTime& then, const QDateTime& now)
{
    const qint64 seconds = then.secsTo(now);
    if (seconds < 60)
        return QStringLiteral("just now");
    const qint64 minutes = seconds / 60;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral(" min ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral(" h ago");
    const qint64 days = hours / 24;
    // Counts elapsed days, not calendar dates: 24 hours up to just under 48 read as yesterday, so
    // 47 h 59 min gives 47 hours and then 1 day.
    if (days == 1)
        return QStringLiteral("yesterday");
    return QString::number(days) + QStringLiteral(" days ago");
}

QString shortestFactor(double value)
{
    // Uses the fewest digits that still read back as the same double, so 0.9 does not appear as
    // 0.90000000000000002.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QVariantMap NetworkRowText::toVariant() const
{
    // QML finds these by key name, so renaming a key breaks its readers without a compile error.
    return {{QStringLiteral("icon"), icon},     {QStringLiteral("tint"), tint},
            {QStringLiteral("status"), status}, {QStringLiteral("label"), label},
            {QStringLiteral("here"), here},     {QStringLiteral("detail"), detail}};
}

NetworkRowText _NetworkRow(const QString& label, const std::optional<NetworkVerdict>& verdict,
                           const QDateTime& now, bool here)
{
    NetworkRowText row;
    row.label = label;
    row.here = here;
    if (!verdict) {
        row.icon = QStringLiteral("question");
        row.tint = QStringLiteral("muted");
        row.status = QStringLiteral("Not tested");
        return row;
    }
    // Age is tested before the result, so an old verdict asks for a new test whether it passed or
    // not. Its figures still go into the detail below.
    if (!verdict->freshAt(now)) {
        row.icon = QStringLiteral("clock");
        row.tint = QStringLiteral("muted");
        row.status = QStringLiteral("Test again");
    } else if (verdict->compatible) {
        row.icon = QStringLiteral("check");
        row.tint = QStringLiteral("mint");
        row.status = QStringLiteral("Can stream");
    } else {
        row.icon = QStringLiteral("download");
        row.tint = QStringLiteral("accent");
        row.status = QStringLiteral("Download only");
    }
    row.detail = verdict->lan ? QStringLiteral("Always fine at home")
                              : QStringLiteral("~") + formatMbps(verdict->rateBps) +
                                    QStringLiteral(" steady");
    row.detail += QStringLiteral(" · tested ") + _ago(verdict->testedAt, now);
    return row;
}

QVariantMap HowWeDecideText::toVariant() const
{
    return {{QStringLiteral("summary"), summary}, {QStringLiteral("speed"), speed},
            {QStringLiteral("latency"), latency}, {QStringLiteral("upload"), upload},
            {QStringLiteral("bitrate"), bitrate}, {QStringLiteral("home"), home}};
}

HowWeDecideText howWeDecide(const std::optional<NetworkVerdict>& verdict,
                            const std::optional<StreamingStatus>& status)
{
    HowWeDecideText t;
    if (verdict)
        t.summary = friendlyNumbers(*verdict);
    // Without a verdict there are no numbers, and for a LAN verdict the calculation is not shown,
    // so both get the general text.
    if (!verdict || verdict->lan) {
        t.speed = QStringLiteral(
            "We download a real test file and look at its slowest moments (the lowest 10%), then "
            "keep 30% spare. A test outside 7 to 11 pm counts for a little less, since evenings "
            "are busiest.");
    } else {
        t.speed = QStringLiteral("~") + formatMbps(verdict->p10Bps) +
                  QStringLiteral(" at the slowest moments × 0.7 safety");
        // Factors of 1 are left out. With 20 Mbps at the slowest moments, a peak factor of 0.9 and
        // a confidence of 1, the line shows 20 × 0.7 × 0.9, which is 12.6 Mbps. The result printed
        // is the verdict's own rateBps, not a product worked out here, so the 0.7 in the text has
        // to match how that was derived.
        if (verdict->peakFactor < 1)
            t.speed += QStringLiteral(" × ") + shortestFactor(verdict->peakFactor) +
                       QStringLiteral(" (tested outside the evening peak)");
        if (verdict->confidence < 1)
            t.speed += QStringLiteral(" × ") + shortestFactor(verdict->confidence) +
                       QStringLiteral(" (few tests so far)");
        t.speed +=
            QStringLiteral(" = ~") + formatMbps(verdict->rateBps) + QStringLiteral(" we count on.");
    }
    if (!verdict) {
        t.latency = QStringLiteral("How quickly Ombla answers, and how much that swings.");
    } else {
        // Rounded for display only: a swing of 150.4 ms reads as 150 ms. The arg calls apply to
        // the last literal alone, so they fill in just the two limits.
        t.latency = QString::number(std::llround(verdict->rttMs)) +
                    QStringLiteral(" ms to answer, swinging by ") +
                    QString::number(std::llround(verdict->jitterMs)) +
                    QStringLiteral(" ms. Over %1 ms, or swings over %2 ms, is too unsteady.")
                        .arg(kRttLimitMs)
                        .arg(kJitterLimitMs);
    }
    // The verdict's own figure comes first, and the server status fills in when it has none. The
    // stream count needs the status, so it is left out when only the verdict knows the upload.
    std::optional<double> upload = verdict ? verdict->serverUploadBps : std::nullopt;
    if (!upload && status)
        upload = status->capacity.uploadBps;
    if (!upload) {
        t.upload = QStringLiteral(
            "The home server's upload speed, and how many people are already streaming from it.");
    } else {
        t.upload = QStringLiteral("~") + formatMbps(*upload) + QStringLiteral(" upload");
        if (status)
            t.upload += QStringLiteral(", %1 of %2 streams in use")
                            .arg(status->activeStreams)
                            .arg(status->maxStreams);
        t.upload += QStringLiteral(". Streams share it, and downloads always keep a part.");
    }
    t.bitrate = QStringLiteral("Stream shows only when your speed covers a title with room to "
                               "spare: 1080p is often 5 to 10 Mbps, 4K movies ~25 Mbps.");
    t.home = QStringLiteral("On Ombla's own network, streaming is always fine.");
    return t;
}

StreamingSettingsView streamingSettingsView(bool capable, const StreamingState& state,
                                            const StreamingGate& gate, const QDateTime& now)
{
    StreamingSettingsView v;
    if (!capable)
        return v;
    v.shown = true;
    v.button = state.verdicts.empty() ? QStringLiteral("Test") : QStringLiteral("Test again");
    v.buttonEnabled = !state.testing;
    const bool onLan = state.status && state.status->network() == QLatin1String("lan");
    // Without a status the network is unknown and neither row may be marked as the present one,
    // which is why the away row tests for a status instead of just negating onLan.
    v.home = _NetworkRow(QStringLiteral("Home network"), state.home(), now, onLan);
    v.away = _NetworkRow(QStringLiteral("Away from home"), state.away(), now,
                         state.status.has_value() && !onLan);
    v.note = state.note;
    v.streamSwitch = gate.allowed;
    v.streamWhenPossible = state.streamWhenPossible;
    v.backgroundSwitch = state.everPassed();
    v.backgroundOn = state.backgroundOn();
    // The explanation follows the present network's verdict, then away, then home. A LAN verdict
    // yields only the general speed text, so trying away first shows real figures when there are
    // some.
    std::optional<NetworkVerdict> shownVerdict = state.current();
    if (!shownVerdict)
        shownVerdict = state.away();
    if (!shownVerdict)
        shownVerdict = state.home();
    v.decide = howWeDecide(shownVerdict, state.status);
    return v;
}

StreamingSettingsState::StreamingSettingsState(QObject* parent)
    : QObject(parent), m_registry(reg::Registry::current())
{
    if (!m_registry)
        return;
    m_capsSub =
        m_registry->listen(serverCapsProvider, [this](const auto&, const auto&) { _update(); });
    _update();
}

StreamingSettingsState::~StreamingSettingsState() = default;

void StreamingSettingsState::_update()
{
    if (!m_registry)
        return;
    const bool capable = m_registry->read(serverCapsProvider).contains(QStringLiteral("stream.v1"));
    StreamingSettingsView next;
    // Streaming's entries are not even read for a server without it.
    if (capable && m_streamSubs.empty()) {
        // Subscribed once, on the first capable update: the empty vector is the guard that keeps
        // later updates from adding more listeners. If the capability goes away they stay, and
        // _update then produces the hidden default view.
        const auto again = [this](const auto&, const auto&) { _update(); };
        m_streamSubs.push_back(m_registry->listen(streamingProvider, again));
        m_streamSubs.push_back(m_registry->listen(streamingGateProvider, again));
    }
    if (capable) {
        // The streaming clock is asked once per build of the block.
        const QDateTime now = m_registry->read(streamingClockProvider)();
        next = streamingSettingsView(true, m_registry->read(streamingProvider),
                                     m_registry->read(streamingGateProvider), now);
    }
    // The followed entries can change in ways the block does not show, and all properties share
    // one signal, so an equal view is dropped rather than making QML evaluate every binding again.
    if (next == m_view)
        return;
    m_view = next;
    Q_EMIT changed();
}

void StreamingSettingsState::setStreamWhenPossible(bool on)
{
    if (m_registry)
        m_registry->holder(streamingProvider).setStreamWhenPossible(on);
}

void StreamingSettingsState::setBackground(bool on)
{
    if (m_registry)
        m_registry->holder(streamingProvider).setBackground(on);
}

void StreamingSettingsState::dismissNote()
{
    if (m_registry)
        m_registry->holder(streamingProvider).dismissNote();
}

} // namespace ombla

#include "moc_streaming_settings.cpp"
