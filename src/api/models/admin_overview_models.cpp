/*
 * Reads the administration's overview, library health and setup answers into structs, with missing
 * counts becoming 0. Some values are worked out here instead of copied: the now-playing lines, the
 * online and playing device lists, a capped set of example paths, and whether the checklist is
 * done when the server does not say. Most parsers build on smaller ones, so
 * AdminOverview::fromJson reads its scan through ScanStatus and its now-playing entries through
 * _nowPlaying.
 */
#include "api/models/admin_overview_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

namespace {

// The limit for all roots together, not for each one.
constexpr qsizetype kMaxHealthExamples = 5;

std::optional<NowPlayingEntry> _nowPlaying(const Json& entry)
{
    const Fields f(entry);
    // Without a title object there is nothing to name as playing, so the entry is given up and
    // AdminOverview::fromJson leaves it out.
    if (!f["title"].is_object())
        return std::nullopt;
    NowPlayingEntry e;
    e.who = User::fromJson(reading::object(f["user"])).name();
    e.what = TitleCard::fromJson(f["title"]).name;
    // Only an episode adds its code: a show named "Harbour" with code S01E02 reads "Harbour
    // S01E02", while an entry without an episode keeps the bare title name.
    if (auto episode = f.record<EpisodeLite>("episode"))
        e.what += u' ' + episode->code();
    e.device = f.nonEmptyText("device_name").value_or(QString());
    return e;
}

} // namespace

ScanStatus ScanStatus::fromJson(const Json& object)
{
    const Fields f(object);
    ScanStatus s;
    s.running = f.flag("running");
    s.phase = f.nonEmptyText("phase").value_or(QString());
    s.done = f.whole("done").value_or(0);
    // Stays 0 when the answer names no total, so check it before dividing done by it.
    s.total = f.whole("total").value_or(0);
    s.lastFinished = f.dateTime("last_finished");
    s.lastError = f.nonEmptyText("last_error");
    s.added = f.whole("added").value_or(0);
    s.updated = f.whole("updated").value_or(0);
    s.removed = f.whole("removed").value_or(0);
    return s;
}

AdminOverview AdminOverview::fromJson(const Json& object)
{
    const Fields f(object);
    // The library counts are nested one level down; the fields read through f sit at the top of
    // the answer.
    const Fields library = f.fields("library");
    AdminOverview o;
    o.movies = library.whole("movies").value_or(0);
    o.shows = library.whole("shows").value_or(0);
    o.episodes = library.whole("episodes").value_or(0);
    o.totalBytes = library.whole("total_bytes").value_or(0);
    o.unmatched = library.whole("unmatched").value_or(0);
    o.scan = ScanStatus::fromJson(f["scan"]);
    o.devices = f.records<DeviceSummary>("devices");
    o.activeDownloads = f.records<AdminDownload>("active_downloads");
    o.requestsOpen = f.whole("requests_open").value_or(0);
    o.version = f.nonEmptyText("version");
    // Read by hand and not with f.records, because _nowPlaying may turn an entry down. Those that
    // remain keep the server's order.
    for (const Json& entry : reading::objects(f["now_playing"])) {
        if (auto e = _nowPlaying(entry))
            o.nowPlaying.push_back(*e);
    }
    return o;
}

QList<DeviceSummary> AdminOverview::online() const
{
    QList<DeviceSummary> out;
    for (const auto& d : devices) {
        // A removed device is left out even if its online flag is still set. The list is built
        // from devices afresh on each call, as copies.
        if (d.online && !d.removed)
            out.push_back(d);
    }
    return out;
}

QList<DeviceSummary> AdminOverview::playing() const
{
    QList<DeviceSummary> out;
    for (const auto& d : devices) {
        // The online flag plays no part here, so a device can be in this list without being in
        // online().
        if (d.nowPlaying && !d.removed)
            out.push_back(d);
    }
    return out;
}

LibraryHealth LibraryHealth::fromJson(const Json& object)
{
    const Fields f(object);
    LibraryHealth h;
    // An answer without a state is reported as unknown, so that missing data does not pass for a
    // healthy library.
    h.state = f.nonEmptyText("state").value_or(QStringLiteral("unknown"));
    h.message = f.nonEmptyText("message").value_or(QString());
    h.checkedAt = f.dateTime("checked_at");
    h.unreadable = f.whole("unreadable").value_or(0);
    h.unreadableDirs = f.whole("unreadable_dirs").value_or(0);
    h.pendingRemoval = f.whole("pending_removal").value_or(0);
    // The server's key is held_removal, unlike the field's name.
    h.removalsOnHold = f.whole("held_removal").value_or(0);
    h.offlineRoots = f.whole("offline_roots").value_or(0);
    for (const Json& root : reading::objects(f["roots"])) {
        const Json& examples = json::member(root, "examples");
        // Null is let through as no examples; any other value that is not a list makes the whole
        // health answer fail.
        if (!examples.is_null() && !examples.is_array())
            throw ModelReadError("type error: roots.examples should be a list");
        // Every root is still checked after five examples are in.
        for (const auto& path : reading::texts(examples)) {
            // Earlier roots fill the list first: three paths in the first root and four in the
            // second give all three of the first and two of the second.
            if (h.examples.size() < kMaxHealthExamples)
                h.examples.push_back(path);
        }
    }
    return h;
}

ChecklistItem ChecklistItem::fromJson(const Json& object)
{
    const Fields f(object);
    ChecklistItem i;
    i.id = f.nonEmptyText("id").value_or(QString());
    i.label = f.nonEmptyText("label").value_or(QString());
    i.done = f.flag("done");
    i.optional = f.flag("optional");
    i.detail = f.nonEmptyText("detail");
    return i;
}

SetupChecklist SetupChecklist::fromJson(const Json& object)
{
    const Fields f(object);
    SetupChecklist c;
    c.items = f.records<ChecklistItem>("items");
    // The server's own verdict wins, even a false one when each item is done. The items are
    // consulted only when it gives no boolean.
    if (auto done = json::toBool(f["done"])) {
        c.done = *done;
    } else {
        // Optional items do not hold it back: one done and one optional but open still count as
        // done, one open and required does not. An empty list gives true, as all_of does with
        // nothing to test.
        c.done = std::all_of(c.items.begin(), c.items.end(),
                             [](const ChecklistItem& i) { return i.done || i.optional; });
    }
    return c;
}

SetupStatus SetupStatus::fromJson(const Json& object)
{
    const Fields f(object);
    const Fields library = f.fields("library");
    // Nested twice: the counts come from library.detected, while the root folders are read from
    // library itself.
    const Fields detected = library.fields("detected");
    SetupStatus s;
    s.needed = f.flag("needed");
    s.movieRoots = reading::nonEmptyTexts(library["movie_roots"]);
    s.tvRoots = reading::nonEmptyTexts(library["tv_roots"]);
    s.moviesFiles = detected.whole("movies_files").value_or(0);
    s.tvFiles = detected.whole("tv_files").value_or(0);
    return s;
}

} // namespace ombla::models

#include "moc_admin_overview_models.cpp"
