#pragma once

#include "streaming/network_verdict.h"

#include <QObject>
#include <QQmlEngine>
#include <QString>
#include <QVariant>

#include <optional>

namespace ombla {

// "You: ~12 Mbps steady · Ombla server: ~20 Mbps upload · 4K movies need ~25 Mbps"
QString friendlyNumbers(const NetworkVerdict& verdict);
// The last line of a result: what streaming now means here.
QString resultClosingLine(const NetworkVerdict& verdict);
// The speed in the progress ring: one decimal below 10 Mbit/s, "…" for none.
QString ringSpeedText(double rateBps);
// The ring's fill, never below 2 %.
double ringFill(const std::optional<double>& fraction);
// The line under the ring for a phase (0 latency, 1 download, later 2).
QString phaseLine(const std::optional<int>& phase);
QString startHeadline(bool preferDownload, const std::optional<double>& estimateS, bool lan);
QString startExplanation(bool preferDownload);

// The texts and small rules of the streaming views, for QML.
class StreamingRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // verdict: the map of a verdict as the streaming state gives it.
    Q_INVOKABLE QString friendlyNumbers(const QVariant& verdict) const;
    Q_INVOKABLE QString closingLine(const QVariant& verdict) const;
    Q_INVOKABLE QString ringSpeed(const QVariant& progress) const;
    Q_INVOKABLE double ringFill(const QVariant& progress) const;
    Q_INVOKABLE QString phaseLine(const QVariant& progress) const;
    // The title-stream key of a media file: its size and duration.
    Q_INVOKABLE QVariant keyOf(const QVariant& file) const;
    // Of a watch-together session (a TogetherSession): the wait card's
    // {title, text, leftS, ring} at a server time, undefined when nobody is
    // waited for; the lobby's {lines, waitLabel, startLabel}.
    Q_INVOKABLE QVariant waitCard(const QVariant& session, double nowMs, double meId) const;
    Q_INVOKABLE bool waitShows(const QVariant& session, double nowMs, double meId) const;
    Q_INVOKABLE QVariantMap lobbyNotes(const QVariant& session, double meId) const;
};

std::optional<NetworkVerdict> verdictFromVariant(const QVariant& value);

} // namespace ombla
