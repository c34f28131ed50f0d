/*
 * Holds the display rules of the QML kit as free functions over plain values, with KitRules as a
 * thin singleton that hands them to QML. An avatar value is tried as a preset, then as a photo
 * path, and otherwise falls back to initials; a title card becomes an ordered list of meta items.
 * The KitRules methods here turn the C++ results into strings, maps and lists for QML. Nothing is
 * kept between calls except constant tables built on first use, so calls may come in any order.
 */
#include "ui/kit_rules.h"

#include "core/format.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <QVariantMap>

#include <algorithm>

namespace ombla {

// The table is built on the first call and lives until the program ends, so the reference may be
// kept. Its order is the order in which avatarPresets() lists the presets. The id is what follows
// "preset:" in an avatar value, so renaming one makes values with the old id fall back to
// initials. An icon should be a name that iconGlyph() knows or that the font can draw as a
// ligature.
const std::vector<AvatarPreset>& AvatarPreset::all()
{
    static const std::vector<AvatarPreset> presets = {
        {QStringLiteral("smile"), QStringLiteral("Smile"), 0xFFFFB53D, 0xFFFF5A36,
         QStringLiteral("sentiment_very_satisfied")},
        {QStringLiteral("heart"), QStringLiteral("Heart"), 0xFFFF4F8B, 0xFFB3155C,
         QStringLiteral("favorite")},
        {QStringLiteral("star"), QStringLiteral("Star"), 0xFFFFC247, 0xFFE07A00,
         QStringLiteral("star")},
        {QStringLiteral("moon"), QStringLiteral("Moon"), 0xFF5B6CFF, 0xFF2A2F8F,
         QStringLiteral("nightlight_round")},
        {QStringLiteral("sun"), QStringLiteral("Sun"), 0xFFFF9A3C, 0xFFE0461B,
         QStringLiteral("wb_sunny")},
        {QStringLiteral("paw"), QStringLiteral("Paw"), 0xFF1FB5A8, 0xFF0B6B63,
         QStringLiteral("pets")},
        {QStringLiteral("flower"), QStringLiteral("Flower"), 0xFFB26BFF, 0xFF6A2BB8,
         QStringLiteral("local_florist")},
        {QStringLiteral("icecream"), QStringLiteral("Ice cream"), 0xFF7EE3C1, 0xFF2E9E7A,
         QStringLiteral("icecream")},
        {QStringLiteral("rocket"), QStringLiteral("Rocket"), 0xFF3AA0FF, 0xFF1455B8,
         QStringLiteral("rocket_launch")},
        {QStringLiteral("music"), QStringLiteral("Music"), 0xFF4CD964, 0xFF1E8C3A,
         QStringLiteral("music_note")},
        {QStringLiteral("coffee"), QStringLiteral("Coffee"), 0xFFB07A52, 0xFF5C3A21,
         QStringLiteral("coffee")},
        {QStringLiteral("film"), QStringLiteral("Film"), 0xFF6B7A90, 0xFF2B3340,
         QStringLiteral("movie")},
    };
    return presets;
}

// The match is case-sensitive and takes the whole rest of the string: "preset:star" leaves "star"
// and finds an entry, while "preset:Star" and "preset:" find none. The caller gets a copy, not a
// reference into the table.
std::optional<AvatarPreset> AvatarPreset::of(const QString& avatar)
{
    const QLatin1String prefix("preset:");
    if (!avatar.startsWith(prefix))
        return std::nullopt;
    // The view points into avatar without copying it, so it must not outlive this call.
    const QStringView id = QStringView(avatar).mid(prefix.size());
    for (const AvatarPreset& p : all()) {
        if (p.id == id)
            return p;
    }
    return std::nullopt;
}

// A preset needs an entry in the table, not just the prefix: "preset:robot" has none, does not
// start with "/art/" either, and so ends as initials. So does an empty value.
AvatarKind avatarKind(const QString& avatar)
{
    if (AvatarPreset::of(avatar))
        return AvatarKind::Preset;
    if (avatar.startsWith(QLatin1String("/art/")))
        return AvatarKind::Photo;
    return AvatarKind::Initials;
}

// The widths must stay in ascending order, since the first that fits is taken. A size of 46 needs
// 92 and gets exactly that; 47 needs 94 and gets 185; 300 needs 600, which no width reaches, and
// gets 500. A NaN size fails every comparison and gets 500 too.
int avatarPhotoWidth(double size)
{
    for (int w : {92, 185, 342, 500}) {
        if (w >= 2 * size)
            return w;
    }
    return 500;
}

QString avatarInitials(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("?");
    // Cutting at a grapheme boundary keeps a surrogate pair, or a letter with its combining marks,
    // in one piece where left(1) could split it. The finder gives the index at which the first
    // grapheme ends, or -1 for no further boundary, and then the whole name is used. Upper-casing
    // can lengthen the text: "ß" becomes "SS".
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = finder.toNextBoundary();
    return name.left(end > 0 ? end : name.size()).toUpper();
}

// The order of the checks is the order of the items: rating, year, content rating, seasons or
// runtime, then quality. A value that is not set adds no item, so the list can be empty.
std::vector<MetaItem> metaLineItems(const models::TitleCard& card, const QString& qualityLabel)
{
    std::vector<MetaItem> out;
    // A rating of 0 is left out like a missing one instead of being shown as a score.
    if (card.rating && *card.rating > 0)
        out.push_back({MetaItem::Rating, formatRating(card.rating)});
    if (card.year)
        out.push_back({MetaItem::Text, QString::number(*card.year)});
    if (card.contentRating)
        out.push_back({MetaItem::Badge, *card.contentRating});
    // A show never falls back to its runtime, even when its season count is missing or zero. Every
    // other kind takes the runtime branch.
    if (card.kind == QLatin1String("show")) {
        if (card.seasonCount && *card.seasonCount > 0) {
            const qint64 n = *card.seasonCount;
            out.push_back({MetaItem::Text,
                           QString::number(n) +
                               (n == 1 ? QStringLiteral(" Season") : QStringLiteral(" Seasons"))});
        }
    } else if (card.runtimeMin) {
        // The runtime is 64-bit but the formatter is given an int. A bare cast would typically
        // wrap, turning 4294967386 into a believable 90; the clamp turns it into INT_MAX instead.
        const QString runtime =
            formatRuntime(int(std::clamp<qint64>(*card.runtimeMin, INT_MIN, INT_MAX)));
        // A runtime of none or zero formats to nothing, and shows nothing.
        if (!runtime.isEmpty())
            out.push_back({MetaItem::Text, runtime});
    }
    if (!qualityLabel.isEmpty())
        out.push_back({MetaItem::Badge, qualityLabel});
    return out;
}

// mid() reads a negative length as "to the end", so without the clamp a maxCount of -1 would list
// every genre instead of none. Three genres with a maxCount of 2 give the first two and one
// bullet.
QString genreLineText(const QStringList& genres, int maxCount)
{
    return genres.mid(0, std::max(0, maxCount)).join(QStringLiteral("  \u2022  "));
}

// Each name is escaped before the join, so an ampersand or angle bracket in a genre shows as text
// while the separator's own markup still works. The separator uses non-breaking spaces because
// styled text collapses runs of ordinary ones.
QString genreLineStyled(const QStringList& genres, int maxCount)
{
    QStringList escaped;
    for (const QString& g : genres.mid(0, std::max(0, maxCount)))
        escaped << g.toHtmlEscaped();
    return escaped.join(
        QStringLiteral("<font color=\"#646464\">&nbsp;&nbsp;\u2022&nbsp;&nbsp;</font>"));
}

// -0.2 gives 0, 0.4 stays as it is and 1.7 gives 1. The first test has to come before std::min,
// which would hand a NaN value straight back.
double progressFraction(double value)
{
    if (!(value > 0)) // NaN reads as empty
        return 0;
    return std::min(value, 1.0);
}

// At exactly 520 the trailing view still sits beside the rest, and a row without one never stacks,
// however narrow it is.
bool tileRowStacks(double width, bool hasTrailing)
{
    return hasTrailing && width < 520;
}

// A known name gives a string of one character; an unknown or empty one comes back unchanged. The
// table stores char16_t, so a glyph above 0xFFFF would not fit and would need a surrogate pair.
QString iconGlyph(const QString& name)
{
    // Code points of the Material Icons font for the icons the kit and its
    // users draw; other names go through the font's ligatures.
    static const QHash<QString, char16_t> glyphs = {
        {QStringLiteral("sentiment_very_satisfied"), 0xe815},
        {QStringLiteral("upgrade"), 0xf0fb},
        {QStringLiteral("shield"), 0xe9e0},
        {QStringLiteral("priority_high"), 0xe645},
        {QStringLiteral("warning_amber"), 0xf083},
        {QStringLiteral("system_update"), 0xe62a},
        {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("history"), 0xe889},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("delete_outline"), 0xe92e},
        {QStringLiteral("downloading"), 0xf001},
        {QStringLiteral("remove_circle_outline"), 0xe15d},
        {QStringLiteral("live_tv"), 0xe639},
        {QStringLiteral("local_movies"), 0xe54d},
        {QStringLiteral("movie_filter"), 0xe43a},
        {QStringLiteral("search_off"), 0xea76},
        {QStringLiteral("laptop"), 0xe31e},
        {QStringLiteral("edit_note"), 0xe745},
        {QStringLiteral("done"), 0xe876},
        {QStringLiteral("favorite"), 0xe87d},
        {QStringLiteral("star"), 0xe838},
        {QStringLiteral("star_half"), 0xe839},
        {QStringLiteral("star_border"), 0xe83a},
        {QStringLiteral("nightlight_round"), 0xef5e},
        {QStringLiteral("wb_sunny"), 0xe430},
        {QStringLiteral("pets"), 0xe91d},
        {QStringLiteral("local_florist"), 0xe545},
        {QStringLiteral("icecream"), 0xea69},
        {QStringLiteral("rocket_launch"), 0xeb9b},
        {QStringLiteral("music_note"), 0xe405},
        {QStringLiteral("coffee"), 0xefef},
        {QStringLiteral("movie"), 0xe02c},
        {QStringLiteral("play_arrow"), 0xe037},
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("mood"), 0xe7f2},
        {QStringLiteral("forum"), 0xe0bf},
        {QStringLiteral("send"), 0xe163},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("download"), 0xf090},
        {QStringLiteral("inbox"), 0xe156},
        {QStringLiteral("person"), 0xe7fd},
        {QStringLiteral("cloud_off"), 0xe2c1},
        {QStringLiteral("confirmation_number"), 0xe638},
        {QStringLiteral("palette"), 0xe40a},
        {QStringLiteral("colorize"), 0xe3b8},
        {QStringLiteral("apps"), 0xe5c3},
        {QStringLiteral("emoji_events"), 0xea65},
        {QStringLiteral("wifi_off"), 0xe648},
        {QStringLiteral("download_done"), 0xf091},
        {QStringLiteral("bolt"), 0xea0b},
        {QStringLiteral("speed"), 0xe9e4},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("smart_display"), 0xf06a},
        {QStringLiteral("expand_more"), 0xe5cf},
        {QStringLiteral("expand_less"), 0xe5ce},
        {QStringLiteral("help_outline"), 0xe8fd},
        {QStringLiteral("timer"), 0xe425},
        {QStringLiteral("dns"), 0xe875},
        {QStringLiteral("home"), 0xe88a},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("arrow_back_ios"), 0xe5e0},
        {QStringLiteral("arrow_forward_ios"), 0xe5e1},
        {QStringLiteral("replay"), 0xe042},
        {QStringLiteral("error_outline"), 0xe001},
        {QStringLiteral("pause"), 0xe034},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("schedule"), 0xe8b5},
        {QStringLiteral("drag_indicator"), 0xe945},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("storage"), 0xe1db},
        {QStringLiteral("event_available"), 0xe614},
        {QStringLiteral("event_busy"), 0xe615},
        {QStringLiteral("notifications"), 0xe7f4},
        {QStringLiteral("backspace"), 0xe14a},
        {QStringLiteral("new_releases"), 0xe031},
        {QStringLiteral("timeline"), 0xe922},
        {QStringLiteral("sync"), 0xe627},
        {QStringLiteral("link"), 0xe157},
        {QStringLiteral("error"), 0xe000},
        {QStringLiteral("check_circle_outline"), 0xe92d},
        {QStringLiteral("warning"), 0xe002},
        {QStringLiteral("block"), 0xe14b},
        {QStringLiteral("hourglass_empty"), 0xe88b},
        {QStringLiteral("drive_folder_upload"), 0xe9a3},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("replay_10"), 0xe059},
        {QStringLiteral("forward_10"), 0xe056},
        {QStringLiteral("volume_off"), 0xe04f},
        {QStringLiteral("volume_down"), 0xe04d},
        {QStringLiteral("volume_up"), 0xe050},
        {QStringLiteral("skip_next"), 0xe044},
        {QStringLiteral("subtitles"), 0xe048},
        {QStringLiteral("fullscreen"), 0xe5d0},
        {QStringLiteral("fullscreen_exit"), 0xe5d1},
        {QStringLiteral("people"), 0xe7fb},
        {QStringLiteral("group"), 0xe7ef},
        {QStringLiteral("weekend"), 0xe16b},
        {QStringLiteral("insert_emoticon"), 0xe24e},
        {QStringLiteral("insert_drive_file"), 0xe24d},
        {QStringLiteral("language"), 0xe894},
        {QStringLiteral("more_horiz"), 0xe5d3},
        {QStringLiteral("person_add"), 0xe7fe},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("add_circle_outline"), 0xe148},
        {QStringLiteral("luggage"), 0xf235},
        {QStringLiteral("lock_outline"), 0xe899},
        {QStringLiteral("mail"), 0xe158},
        {QStringLiteral("add_link"), 0xe178},
        {QStringLiteral("dashboard"), 0xe871},
        {QStringLiteral("people_alt"), 0xea21},
        {QStringLiteral("video_collection"), 0xe04a},
        {QStringLiteral("event"), 0xe878},
        {QStringLiteral("collections_bookmark"), 0xe431},
        {QStringLiteral("arrow_upward"), 0xe5d8},
        {QStringLiteral("arrow_downward"), 0xe5db},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("lock_open"), 0xe898},
        {QStringLiteral("calendar_today"), 0xe935},
        {QStringLiteral("devices"), 0xe1b1},
        {QStringLiteral("extension"), 0xe87b},
        {QStringLiteral("emoji_emotions"), 0xea22},
        {QStringLiteral("system_update_alt"), 0xe8d7},
        {QStringLiteral("receipt_long"), 0xef6e},
        {QStringLiteral("tune"), 0xe429},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("edit_location"), 0xe568},
        {QStringLiteral("wifi_tethering"), 0xe1e2},
        {QStringLiteral("cast_connected"), 0xe308},
        {QStringLiteral("radio_button_unchecked"), 0xe836},
        {QStringLiteral("tv"), 0xe333},
        {QStringLiteral("desktop_windows"), 0xe30c},
        {QStringLiteral("delete_sweep"), 0xe16c},
    };
    const auto it = glyphs.constFind(name);
    return it == glyphs.constEnd() ? name : QString(QChar(*it));
}

QString KitRules::avatarKind(const QString& avatar) const
{
    // The namespace is needed here: inside the class the plain name finds this method, which hides
    // the free function that returns the enum.
    switch (ombla::avatarKind(avatar)) {
    case AvatarKind::Preset:
        return QStringLiteral("preset");
    case AvatarKind::Photo:
        return QStringLiteral("photo");
    case AvatarKind::Initials:
        break;
    }
    return QStringLiteral("initials");
}

namespace {
// QRgb is a plain unsigned integer, so without QColor the views would receive a number instead of
// a colour. The alpha byte is kept. The keys are the property names that QML reads.
QVariantMap presetMap(const AvatarPreset& p)
{
    return {{QStringLiteral("id"), p.id},
            {QStringLiteral("label"), p.label},
            {QStringLiteral("from"), QColor::fromRgba(p.from)},
            {QStringLiteral("to"), QColor::fromRgba(p.to)},
            {QStringLiteral("icon"), p.icon}};
}
} // namespace

// An empty QVariant stands for "no preset", so callers must test the result before they read a
// field such as icon.
QVariant KitRules::avatarPreset(const QString& avatar) const
{
    const auto p = AvatarPreset::of(avatar);
    return p ? QVariant(presetMap(*p)) : QVariant();
}

QVariantList KitRules::avatarPresets() const
{
    QVariantList out;
    for (const AvatarPreset& p : AvatarPreset::all())
        out << presetMap(p);
    return out;
}

QVariantList KitRules::metaItems(const QVariant& titleCard, const QString& qualityLabel) const
{
    // This check comes first because value() on a variant that cannot convert gives a
    // default-built card, and a quality badge could then appear with no title behind it.
    if (!titleCard.canConvert<models::TitleCard>())
        return {};
    // Indexed by MetaItem::Kind, so the names must keep the enum's order: Rating is 0, Text is 1
    // and Badge is 2. A new kind needs its name added at the same position.
    static const QString kinds[] = {QStringLiteral("rating"), QStringLiteral("text"),
                                    QStringLiteral("badge")};
    QVariantList out;
    for (const MetaItem& item : metaLineItems(titleCard.value<models::TitleCard>(), qualityLabel))
        out << QVariantMap{{QStringLiteral("kind"), kinds[item.kind]},
                           {QStringLiteral("text"), item.text}};
    return out;
}

} // namespace ombla

#include "moc_kit_rules.cpp"
