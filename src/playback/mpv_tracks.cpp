// libmpv's track list turned into the audio and subtitle menus.
#include "core/format.h"
#include "playback/mpv_playback.h"

#include <QStringList>
#include <QVariantList>

#include <algorithm>

namespace ombla {

namespace {

// The comparison is exact, so the name must already be in lower case; _playable lowers it first.
bool _neverOffered(const QString& codec)
{
    return codec == QLatin1String("truehd") || codec == QLatin1String("mlp");
}

// A track without a codec name counts as playable, as there is nothing to judge it by. Only the
// track's own name is lowered here, so the entries of the failed set must be in lower case to
// match.
bool _playable(const MpvTrack& t, const QSet<QString>& failed)
{
    const QString codec = t.codec.toLower();
    if (codec.isEmpty())
        return true;
    return !_neverOffered(codec) && !failed.contains(codec);
}

bool _pseudo(const QString& id)
{
    return id == QLatin1String("auto") || id == QLatin1String("no");
}

} // namespace

// A missing key reads as an empty string or false. The language and channel count stay unset
// instead, so "not stated" differs from an empty language or 0 channels. A null node gives an
// empty list.
QList<MpvTrack> MpvTrack::listFromVariant(const QVariant& node)
{
    QList<MpvTrack> out;
    const QVariantList list = node.toList();
    for (const QVariant& v : list) {
        const QVariantMap m = v.toMap();
        MpvTrack t;
        t.id = m.value(QStringLiteral("id")).toString();
        t.type = m.value(QStringLiteral("type")).toString();
        if (m.contains(QStringLiteral("lang")))
            t.lang = m.value(QStringLiteral("lang")).toString();
        t.title = m.value(QStringLiteral("title")).toString();
        t.codec = m.value(QStringLiteral("codec")).toString();
        t.external = m.value(QStringLiteral("external")).toBool();
        t.externalFilename = m.value(QStringLiteral("external-filename")).toString();
        if (m.contains(QStringLiteral("demux-channel-count")))
            t.channels = m.value(QStringLiteral("demux-channel-count")).toInt();
        t.selected = m.value(QStringLiteral("selected")).toBool();
        // The menus and the audio fallback tell tracks apart by id, so an entry without one is
        // dropped.
        if (!t.id.isEmpty())
            out.append(t);
    }
    return out;
}

TrackMenus buildTrackMenus(const QList<MpvTrack>& tracks, const QList<TrackOption>& externals,
                           const QSet<QString>& failedCodecs)
{
    TrackMenus menus;
    QList<TrackOption> embeddedSubs;
    for (const MpvTrack& t : tracks) {
        if (_pseudo(t.id))
            continue;
        if (t.type == QLatin1String("audio")) {
            if (!_playable(t, failedCodecs))
                continue;
            QStringList words{languageName(t.lang)};
            // A title that only repeats the raw language code adds nothing: language "eng" with
            // title "eng" shows just the language name.
            if (!t.title.isEmpty() && t.title != t.lang.value_or(QString()))
                words << QStringLiteral("· ") + t.title;
            const int ch = t.channels.value_or(0);
            // A count of 6 or 7 reads 5.1; stereo, or an unknown count taken as 0, adds no word.
            if (ch == 8)
                words << QStringLiteral("7.1");
            else if (ch >= 6)
                words << QStringLiteral("5.1");
            menus.audio.append(TrackOption{t.id, words.join(QLatin1Char(' ')), TrackKind::embedded,
                                           normalizeLang(t.lang), std::nullopt, false, false});
        } else if (t.type == QLatin1String("sub")) {
            // The side-car options are appended whole at the end, so listing the loaded track here
            // too would show it twice.
            if (t.external)
                continue;
            // Also catches a side-car that does not carry the external flag, by a title equal to
            // the option's label or an id equal to its uri.
            const bool shadowsSideCar =
                std::any_of(externals.begin(), externals.end(), [&](const TrackOption& e) {
                    return e.label == t.title || e.uri == t.id;
                });
            if (shadowsSideCar)
                continue;
            QString label = languageName(t.lang);
            if (!t.title.isEmpty())
                label += QStringLiteral(" · ") + t.title;
            // The last two fields come from words in the title, in any letter case: "English
            // (Forced)" sets the first and "English SDH" the second.
            const QString lower = t.title.toLower();
            embeddedSubs.append(TrackOption{t.id, label, TrackKind::embedded, normalizeLang(t.lang),
                                            std::nullopt, lower.contains(QLatin1String("forced")),
                                            lower.contains(QLatin1String("sdh"))});
        }
    }
    menus.subtitles = QList<TrackOption>{TrackOption::off()} + embeddedSubs + externals;
    return menus;
}

std::optional<QString> fallbackAudio(const QList<MpvTrack>& tracks, const QString& activeId,
                                     const QSet<QString>& failedCodecs)
{
    QList<MpvTrack> candidates;
    for (const MpvTrack& t : tracks)
        if (t.type == QLatin1String("audio") && !_pseudo(t.id))
            candidates.append(t);
    if (candidates.isEmpty())
        return std::nullopt;
    // When the active id is "auto" or not in the list, the first audio track stands in for the
    // current one.
    auto current = std::find_if(candidates.begin(), candidates.end(),
                                [&](const MpvTrack& t) { return t.id == activeId; });
    const MpvTrack cur = current != candidates.end() ? *current : candidates.first();
    if (_playable(cur, failedCodecs))
        return std::nullopt;
    QList<MpvTrack> playable;
    for (const MpvTrack& t : candidates)
        if (_playable(t, failedCodecs))
            playable.append(t);
    if (playable.isEmpty())
        return std::nullopt;
    // Language outweighs the commentary check: a commentary in the current language scores 4, a
    // normal track in another language 2, and a normal track in the current language 6. Two tracks
    // without a stated language count as the same language.
    auto score = [&](const MpvTrack& t) {
        return (t.lang == cur.lang ? 4 : 0) +
               (t.title.contains(QLatin1String("commentary"), Qt::CaseInsensitive) ? 0 : 2);
    };
    // Equal scores go to the track with more channels, so 6 beats 2 and an unknown count comes
    // last. The sort is stable, so a full tie keeps the order of the track list.
    std::stable_sort(playable.begin(), playable.end(), [&](const MpvTrack& a, const MpvTrack& b) {
        const int sa = score(a), sb = score(b);
        if (sa != sb)
            return sa > sb;
        return a.channels.value_or(0) > b.channels.value_or(0);
    });
    return playable.first().id;
}

} // namespace ombla
