/*
 * Turns network verdicts, download progress and shared-session state into the texts and small
 * decisions the streaming views show. The free functions work on typed values, while the
 * StreamingRules methods unpack the QVariant that QML passes in and hand the result to a free
 * function or a together-streaming helper. Neither layer keeps state between calls. Missing input
 * becomes an empty optional on the way in, so the view gets an empty string, a default text or an
 * empty result instead of an error.
 */
#include "ui/streaming/streaming_view_rules.h"

#include "streaming/primary_action.h"
#include "streaming/together_streaming.h"

#include <QVariantMap>

#include <algorithm>
#include <cmath>

namespace ombla {

QString friendlyNumbers(const NetworkVerdict& v)
{
    QStringList parts;
    if (v.lan)
        parts << QStringLiteral("You: on the home network");
    else
        parts << QStringLiteral("You: ~") + formatMbps(v.rateBps) + QStringLiteral(" steady");
    // The upload figure appears only away from home and only when it was measured, so a home
    // verdict gives just two parts.
    if (!v.lan && v.serverUploadBps)
        parts << QStringLiteral("Ombla server: ~") + formatMbps(*v.serverUploadBps) +
                     QStringLiteral(" upload");
    parts << QStringLiteral("4K movies need ~25 Mbps");
    return parts.join(QStringLiteral(" · "));
}

QString resultClosingLine(const NetworkVerdict& v)
{
    // Compatibility is tested before lan, so an incompatible verdict gets this text even at home.
    if (!v.compatible)
        return QStringLiteral("Streaming stays hidden, and downloads work as always. We'll check "
                              "again quietly now and then.");
    if (v.lan)
        return QStringLiteral("Streaming is on. Look for Stream on any title while you're home.");
    double usable = v.rateBps;
    // The slower side limits the stream: 50 Mbps here with 8 Mbps available on the server counts
    // as 8, which lands in the 720p sentence.
    if (v.serverAvailableBps)
        usable = std::min(usable, *v.serverAvailableBps);
    const double mbps = usable / 1e6;
    QString judgement = QStringLiteral("Best to download.");
    // The bounds are inclusive and tested from the top down: 40 is good for 4K, 39.9 falls to
    // 1080p, and anything under 5 keeps the download advice.
    if (mbps >= 40)
        judgement = QStringLiteral("Good for 4K.");
    else if (mbps >= 12)
        judgement = QStringLiteral("Good for 1080p. 4K is best downloaded.");
    else if (mbps >= 5)
        judgement = QStringLiteral("Good for most 720p and lighter 1080p files.");
    return QStringLiteral("Streaming is on. Stream shows on titles your connection covers. ") +
           judgement;
}

QString ringSpeedText(double rateBps)
{
    // The negated test also catches NaN, which a plain "rateBps <= 0" would let through.
    if (!(rateBps > 0))
        return QStringLiteral("…");
    const double mbps = rateBps / 1e6;
    // 4,200,000 gives "4.2" and 12,600,000 gives "13".
    return mbps < 10 ? QString::number(mbps, 'f', 1) : QString::number(std::llround(mbps));
}

double ringFill(const std::optional<double>& fraction)
{
    // A missing fraction and 0 both show the same 2 % sliver, and 1.3 is capped at a full ring.
    return std::clamp(fraction.value_or(0.02), 0.02, 1.0);
}

QString phaseLine(const std::optional<int>& phase)
{
    if (!phase || *phase <= 0)
        return QStringLiteral("Checking how quickly Ombla answers…");
    if (*phase == 1)
        return QStringLiteral("Downloading a test file from Ombla…");
    return QStringLiteral("Working it out…");
}

QString startHeadline(bool preferDownload, const std::optional<double>& estimateS, bool lan)
{
    if (preferDownload)
        return QStringLiteral("Downloading is just as quick");
    if (!estimateS)
        return lan ? QStringLiteral("Starting in a few seconds") : QStringLiteral("Getting ready…");
    // Minutes are rounded up so the wait is not understated: 60 s reads as 1 min, 61 s as 2.
    if (*estimateS >= 60)
        return QStringLiteral("Starting in about %1 min")
            .arg(static_cast<qint64>(std::ceil(*estimateS / 60.0)));
    return QStringLiteral("Starting in a few seconds");
}

QString startExplanation(bool preferDownload)
{
    if (preferDownload)
        return QStringLiteral("From here, playing while it downloads would wait about as long as "
                              "the whole download. It's downloading, and you can watch the moment "
                              "it's done.");
    return QStringLiteral("It's downloading in playback order and starts on its own once enough "
                          "is saved to play without stopping. When it's done, it's a normal "
                          "download.");
}

std::optional<NetworkVerdict> verdictFromVariant(const QVariant& value)
{
    // Only a missing value means "no verdict". A valid value that is not a map reads as an empty
    // one and yields an incompatible verdict with rate 0.
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    const QVariantMap m = value.toMap();
    NetworkVerdict v;
    v.network = m.value(QStringLiteral("network")).toString();
    v.compatible = m.value(QStringLiteral("compatible")).toBool();
    v.reason = m.value(QStringLiteral("reason")).toString();
    v.lan = m.value(QStringLiteral("lan")).toBool();
    v.rateBps = m.value(QStringLiteral("rateBps")).toDouble();
    const QVariant upload = m.value(QStringLiteral("serverUploadBps"));
    // Left unset when missing, because a stored 0 would count as a real measurement; for the
    // available rate it would pull the closing line down to "Best to download."
    if (upload.isValid() && !upload.isNull())
        v.serverUploadBps = upload.toDouble();
    const QVariant available = m.value(QStringLiteral("serverAvailableBps"));
    if (available.isValid() && !available.isNull())
        v.serverAvailableBps = available.toDouble();
    return v;
}

namespace {

// Reads one number from a progress map. A missing key gives nothing, but a present value that is
// no number reads as 0.
std::optional<double> _field(const QVariant& progress, const char* key)
{
    if (!progress.isValid() || progress.isNull())
        return std::nullopt;
    const QVariant v = progress.toMap().value(QString::fromLatin1(key));
    if (!v.isValid())
        return std::nullopt;
    return v.toDouble();
}

} // namespace

QString StreamingRules::friendlyNumbers(const QVariant& verdict) const
{
    const auto v = verdictFromVariant(verdict);
    // The member hides the free function of the same name, so the namespace must be spelled out to
    // reach it.
    return v ? ombla::friendlyNumbers(*v) : QString();
}

QString StreamingRules::closingLine(const QVariant& verdict) const
{
    const auto v = verdictFromVariant(verdict);
    return v ? resultClosingLine(*v) : QString();
}

QString StreamingRules::ringSpeed(const QVariant& progress) const
{
    return ringSpeedText(_field(progress, "rateBps").value_or(0));
}

double StreamingRules::ringFill(const QVariant& progress) const
{
    return ombla::ringFill(_field(progress, "fraction"));
}

QString StreamingRules::phaseLine(const QVariant& progress) const
{
    const auto phase = _field(progress, "phase");
    return ombla::phaseLine(phase ? std::optional<int>(static_cast<int>(*phase)) : std::nullopt);
}

QVariant StreamingRules::keyOf(const QVariant& file) const
{
    // A variant holding some other type yields a default MediaFile, so the key is then built from
    // its default size and duration.
    const auto f = file.value<models::MediaFile>();
    return QVariant::fromValue(StreamKey{f.size, f.durationS});
}

QVariant StreamingRules::waitCard(const QVariant& session, double nowMs, double meId) const
{
    if (!session.canConvert<models::TogetherSession>())
        return {};
    // QML numbers arrive as doubles, exact for whole numbers up to 2^53; the casts drop any
    // fraction.
    const auto card =
        waitCardText(session.value<models::TogetherSession>(), qint64(nowMs), qint64(meId));
    if (!card)
        return {};
    return QVariantMap{{QStringLiteral("title"), card->title},
                       {QStringLiteral("text"), card->text},
                       {QStringLiteral("leftS"), card->leftS},
                       {QStringLiteral("ring"), card->ring}};
}

bool StreamingRules::waitShows(const QVariant& session, double nowMs, double meId) const
{
    if (!session.canConvert<models::TogetherSession>())
        return false;
    const auto s = session.value<models::TogetherSession>();
    return bufferingWaitShows(&s, qint64(nowMs), qint64(meId));
}

QVariantMap StreamingRules::lobbyNotes(const QVariant& session, double meId) const
{
    // Without a session the default notes go out, so the map has its three keys either way.
    LobbyStreamNotesText notes;
    if (session.canConvert<models::TogetherSession>())
        notes = lobbyStreamNotes(session.value<models::TogetherSession>(), qint64(meId));
    return QVariantMap{{QStringLiteral("lines"), notes.lines},
                       {QStringLiteral("waitLabel"), notes.waitLabel},
                       {QStringLiteral("startLabel"), notes.startLabel}};
}

} // namespace ombla

#include "moc_streaming_view_rules.cpp"
