/*
 * Finds subtitle files lying beside a video and picks the track that suits a language preference.
 * The search goes by file names alone and gives options of the same type as embedded tracks, so
 * one list can hold both for pickSubtitle() to rank. Both pickers compare languages in normalized
 * form and return nothing when no track fits.
 */
#include "playback/track_choice.h"

#include "core/format.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

namespace ombla {

namespace {

bool _isSubtitleExt(const QString& ext)
{
    return ext == QLatin1String(".srt") || ext == QLatin1String(".ass") ||
           ext == QLatin1String(".ssa") || ext == QLatin1String(".vtt");
}

} // namespace

QList<TrackOption> findExternalSubtitles(const QString& videoPath)
{
    const QFileInfo video(videoPath);
    const QDir folder = video.absoluteDir();
    if (!folder.exists())
        return {};
    QString name = video.fileName();
    // With the marker gone, "Film.mkv.omblapart" finds the same subtitles as "Film.mkv".
    name.remove(QStringLiteral(".omblapart"));
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place starts a hidden name, not an extension, so such a name is kept whole.
    const QString base = dot > 0 ? name.left(dot) : name;
    const QString prefix = base + QLatin1Char('.');

    QList<TrackOption> found;
    // An unreadable folder lists nothing, which is what the player needs.
    const QFileInfoList entries = folder.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QFileInfo& file : entries) {
        const QString fileName = file.fileName();
        const qsizetype extAt = fileName.lastIndexOf(QLatin1Char('.'));
        if (extAt < 0)
            continue;
        const QString ext = fileName.mid(extAt).toLower();
        if (!_isSubtitleExt(ext))
            continue;
        // "Film.srt" beside "Film.mkv" is the file without a middle part.
        const QString stem = fileName.left(extAt);
        QString middle;
        if (stem == base)
            middle.clear();
        else if (fileName.startsWith(prefix) && stem.size() >= prefix.size())
            middle = stem.mid(prefix.size());
        else
            continue;
        const QStringList parts = middle.split(QLatin1Char('.'));
        // Splitting an empty middle still gives one empty part, so first() is valid and "Film.srt"
        // gets "und".
        const QString language = parts.first().isEmpty() ? QStringLiteral("und") : parts.first();
        const bool forced = parts.contains(QLatin1String("forced"));
        const bool sdh = parts.contains(QLatin1String("sdh")) ||
                         parts.contains(QLatin1String("hi")) || parts.contains(QLatin1String("cc"));
        QStringList label{languageName(language)};
        if (forced)
            label << QStringLiteral("(Forced)");
        if (sdh)
            label << QStringLiteral("(SDH)");
        const QString path = file.absoluteFilePath();
        found.append(TrackOption{QStringLiteral("ext:") + path, label.join(QLatin1Char(' ')),
                                 TrackKind::external, normalizeLang(language), path, forced, sdh});
    }
    // Files with equal labels keep the name order of the folder listing.
    std::stable_sort(found.begin(), found.end(),
                     [](const TrackOption& a, const TrackOption& b) { return a.label < b.label; });
    return found;
}

std::optional<TrackOption> pickSubtitle(const QList<TrackOption>& tracks, const QString& preference)
{
    if (preference == QLatin1String("off"))
        return TrackOption::off();
    const QString wanted = normalizeLang(preference);
    const TrackOption* best = nullptr;
    int bestScore = 0;
    for (const TrackOption& t : tracks) {
        if (t.kind == TrackKind::off || normalizeLang(t.language) != wanted)
            continue;
        // The lowest score wins: forced weighs more than SDH, and SDH more than the source. A
        // plain side-car file (1) beats an embedded SDH track (10), but loses to a plain embedded
        // one (0).
        const int score =
            (t.kind != TrackKind::embedded ? 1 : 0) + (t.sdh ? 10 : 0) + (t.forced ? 100 : 0);
        // The strict comparison leaves a tie with the earlier track.
        if (!best || score < bestScore) {
            best = &t;
            bestScore = score;
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

std::optional<TrackOption> pickAudio(const QList<TrackOption>& tracks,
                                     const std::optional<QString>& preference)
{
    if (!preference)
        return std::nullopt;
    const QString wanted = normalizeLang(preference);
    // The first match in list order wins; flags are not weighed as they are for subtitles.
    for (const TrackOption& t : tracks) {
        if (normalizeLang(t.language) == wanted)
            return t;
    }
    return std::nullopt;
}

} // namespace ombla
