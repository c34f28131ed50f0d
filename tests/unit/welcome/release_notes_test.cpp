// Bundled release notes: which assets count, how they are ordered and
// cleaned, and which release the what's-new prompt presents.
#include "core/scheduler.h"
#include "growth/release_notes.h"
#include "state/device_entry.h"
#include "ui/welcome/whats_new_history.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Checks how version texts, note texts and asset lists are turned into release notes, and which of
// those notes get presented. The table-driven tests call the functions directly. Loading goes
// through two callbacks, one listing asset paths and one returning the text of a path, and each
// can report failure with nullopt, so most tests run on in-memory data and only one reads the
// app's real bundle. The last test runs the history state on a registry with a replaced loader and
// a virtual clock.
NotesBundle fakeBundle(const QStringList& paths, const QMap<QString, QString>& texts)
{
    NotesBundle b;
    b.manifest = [paths]() -> std::optional<QStringList> { return paths; };
    b.loadText = [texts](const QString& path) -> std::optional<QString> {
        // A path without a text has to give nullopt, because QMap::value alone would return an
        // empty string and an unreadable asset would look like an empty one.
        if (!texts.contains(path))
            return std::nullopt;
        return texts.value(path);
    };
    return b;
}

// Reduces notes to their versions in list order, so one comparison checks both which notes were
// kept and how they were sorted.
QStringList versionsOf(const QList<ReleaseNotes>& notes)
{
    QStringList out;
    for (const auto& n : notes)
        out << n.version;
    return out;
}

} // namespace

TEST(ReleaseNotes, VersionTexts)
{
    const struct
    {
        const char* app;
        const char* notes;
        const char* shown;
    } cases[] = {
        {"1.1.0+133", "1.1.0", "1.1.0"},
        {"1.2.0-beta.2+7", "1.2.0", "1.2.0-beta.2"},
        {"2.0.1.5", "2.0.1", "2.0.1.5"},
        {" 1.3.0 ", "1.3.0", "1.3.0"},
        {"1.2", "1.2", "1.2"},
        // A "-" after the "+" belongs to the build part.
        {"1.4.0+ci-9", "1.4.0", "1.4.0"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(notesVersion(QString::fromUtf8(c.app)), QString::fromUtf8(c.notes)) << c.app;
        EXPECT_EQ(shownVersion(QString::fromUtf8(c.app)), QString::fromUtf8(c.shown)) << c.app;
    }
}

// A block opens only when the first line is the bare marker. What remains is trimmed and its line
// breaks become "\n", as the "\r\n" row shows.
TEST(ReleaseNotes, StripFrontMatter)
{
    const struct
    {
        const char* text;
        const char* expected;
    } cases[] = {
        {"---\ntitle: x\n---\n# Notes\n", "# Notes"},
        {"---\r\ntitle: x\r\n---\r\nBody\r\nmore", "Body\nmore"},
        // Only front matter: nothing is left.
        {"---\ntitle: x\n---\n", ""},
        // The closing marker on the last line, without a line break.
        {"---\ntitle: x\n---", ""},
        // Never closed: the whole text, markers included.
        {"---\ntitle: x\nBody", "---\ntitle: x\nBody"},
        // A closing line that only begins with the marker still closes.
        {"---\na: 1\n----- end\nBody", "Body"},
        // No opening marker: only trimmed.
        {"  Body\n---\nmore  ", "Body\n---\nmore"},
        {"--- not a block\n---\nBody", "--- not a block\n---\nBody"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stripFrontMatter(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected))
            << c.text;
}

// Only names of exactly three numbers plus ".md", directly inside release-notes, count. That
// rejects 1.2, the .txt file, the other folder, the "v" prefix, the four numbers and the
// subfolder. Order is by number: as text, 1.9.2 would come before 1.10.0.
TEST(ReleaseNotes, LoadsOnlyThreeNumberMarkdownAssetsNewestFirst)
{
    const QStringList paths = {
        "release-notes/1.0.0.md",     "release-notes/1.2.md",     "release-notes/1.2.3.txt",
        "release-notes/1.10.0.md",    "other/1.5.0.md",           "release-notes/1.9.2.md",
        "release-notes/v1.3.0.md",    "release-notes/1.2.3.4.md", "release-notes/1.8.0.md",
        "release-notes/sub/1.6.0.md",
    };
    QMap<QString, QString> texts;
    // Each text holds its own path after a front matter block, so the body check below proves that
    // the right asset was read and that its block was stripped.
    for (const QString& p : paths)
        texts[p] = QStringLiteral("---\nx: 1\n---\nNotes of ") + p + QStringLiteral("\n");
    // Listed but unreadable: left out.
    texts.remove(QStringLiteral("release-notes/1.8.0.md"));

    const auto notes = loadBundledNotes(fakeBundle(paths, texts));
    EXPECT_EQ(versionsOf(notes), (QStringList{"1.10.0", "1.9.2", "1.0.0"}));
    // Stops the test here on an empty list, since the next line reads the first element.
    ASSERT_FALSE(notes.isEmpty());
    EXPECT_EQ(notes[0].body, QStringLiteral("Notes of release-notes/1.10.0.md"));
}

TEST(ReleaseNotes, UnreadableManifestGivesNoNotes)
{
    NotesBundle b;
    b.manifest = []() -> std::optional<QStringList> { return std::nullopt; };
    // Every text is readable here, so an empty result can only come from the manifest.
    b.loadText = [](const QString&) -> std::optional<QString> { return QStringLiteral("x"); };
    EXPECT_TRUE(loadBundledNotes(b).isEmpty());

    // A manifest that throws must end like one that returns nullopt: the exception stays inside
    // the loader.
    b.manifest = []() -> std::optional<QStringList> { throw std::runtime_error("broken"); };
    EXPECT_TRUE(loadBundledNotes(b).isEmpty());
}

// Reads the real assets and the real app version, so it fails when the version is raised without
// adding a notes asset for its three numbers.
TEST(ReleaseNotes, TheAppCarriesNotesForItsOwnVersion)
{
    const auto notes = loadBundledNotes(appNotesBundle());
    ASSERT_FALSE(notes.isEmpty());
    const QString own = notesVersion(DeviceInfo::loadFrom(DeviceSources::system()).appVersion);
    const auto it = std::find_if(notes.begin(), notes.end(),
                                 [&](const ReleaseNotes& n) { return n.version == own; });
    ASSERT_NE(it, notes.end()) << own.toStdString();
    EXPECT_FALSE(it->body.isEmpty());
    // A front matter block that is never closed is kept whole, so a body starting with the marker
    // reveals a malformed asset.
    EXPECT_FALSE(it->body.startsWith(QStringLiteral("---")));
}

// Notes of a release that was just installed win if they are not blank. Otherwise the app's own
// version is looked up among the bundled notes, and a missing entry or an empty body gives no
// release. "1.2.0-beta.2+7" finds the notes of 1.2.0 but is presented as 1.2.0-beta.2.
TEST(ReleaseNotes, WhatsNewRelease)
{
    const QList<ReleaseNotes> notes = {
        {"1.2.0", "Beta notes"},
        {"1.1.0", "Stable notes"},
        {"1.0.0", ""}, // only front matter in the file
    };
    models::AppRelease installed;
    installed.version = QStringLiteral("1.2.1");
    installed.notes = QStringLiteral("From the feed");
    // Keeps version 1.2.1, so the fallback row also proves that the version shown switches back to
    // the app's 1.1.0 along with the notes.
    models::AppRelease blank = installed;
    blank.notes = QStringLiteral("  \n ");

    const struct
    {
        const char* app;
        std::optional<models::AppRelease> justUpdated;
        const char* version; // nullptr: none
        const char* body;
    } cases[] = {
        {"1.1.0+133", std::nullopt, "1.1.0", "Stable notes"},
        {"1.2.0-beta.2+7", std::nullopt, "1.2.0-beta.2", "Beta notes"},
        {"1.1.0+133", installed, "1.2.1", "From the feed"},
        // Blank notes of the installed release fall back to the app's own.
        {"1.1.0+133", blank, "1.1.0", "Stable notes"},
        {"1.0.0", std::nullopt, nullptr, nullptr},
        {"1.3.0", std::nullopt, nullptr, nullptr},
        {"1.3.0", blank, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        const auto r = whatsNewRelease(QString::fromUtf8(c.app), notes, c.justUpdated);
        if (!c.version) {
            EXPECT_FALSE(r.has_value()) << c.app;
            // Rows without an expected release end here, because the checks below dereference the
            // result.
            continue;
        }
        ASSERT_TRUE(r.has_value()) << c.app;
        EXPECT_EQ(r->version, QString::fromUtf8(c.version)) << c.app;
        EXPECT_EQ(r->notes, QString::fromUtf8(c.body)) << c.app;
    }
}

// The version comes from the second argument, not from the notes, so a pre-release suffix
// survives. Fields that describe a download stay empty, zero or unset.
TEST(ReleaseNotes, ReleaseMadeFromNotes)
{
    const auto r = releaseFromNotes({"1.1.0", "Body"}, QStringLiteral("1.1.0-rc.1"));
    EXPECT_EQ(r.id, 0);
    EXPECT_EQ(r.platform, QStringLiteral("windows"));
    EXPECT_EQ(r.version, QStringLiteral("1.1.0-rc.1"));
    EXPECT_EQ(r.channel, QStringLiteral("stable"));
    EXPECT_EQ(r.notes, QStringLiteral("Body"));
    EXPECT_TRUE(r.fileName.isEmpty() && r.sha256.isEmpty() && r.downloadUrl.isEmpty());
    EXPECT_EQ(r.size, 0);
    EXPECT_FALSE(r.mandatory || r.critical);
    EXPECT_FALSE(r.signature || r.minServer || r.title || r.createdAt);
}

namespace {

// Holds a history state that has finished loading. Members are destroyed in reverse order, so the
// registry outlives the state and the clock outlives both.
struct History
{
    ScopedVirtualScheduler clock;
    std::unique_ptr<reg::Registry> registry;
    std::unique_ptr<WhatsNewHistoryState> history;

    explicit History(NotesLoader loader)
    {
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.9.2+40");
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(releaseNotesLoaderProvider, std::move(loader)),
        });
        // The state takes no registry argument, so this one must be current before the state is
        // created.
        reg::Registry::setCurrent(registry.get());
        history = std::make_unique<WhatsNewHistoryState>();
        // Runs due work, flushes the registry, then runs again so that work the flush made due is
        // finished before the test looks.
        clock->runDue();
        registry->flush();
        clock->runDue();
    }
    ~History()
    {
        // The state goes first, while its registry is still alive and current. The global pointer
        // is cleared next, before the registry itself is destroyed.
        history.reset();
        reg::Registry::setCurrent(nullptr);
    }
};

} // namespace

// The device reports 1.9.2+40, so the build part has to be dropped before the comparison for the
// 1.9.2 entry to be marked.
TEST(ReleaseNotes, HistoryMarksTheRunningVersion)
{
    History h([] {
        return QList<ReleaseNotes>{{"1.10.0", "Ten"}, {"1.9.2", "Nine"}, {"1.0.0", ""}};
    });
    EXPECT_FALSE(h.history->loading());
    QStringList lines;
    for (const QVariant& e : h.history->entries()) {
        const auto m = e.toMap();
        lines << m.value("version").toString() + (m.value("current").toBool() ? " *" : "");
    }
    // An entry with an empty body is still listed.
    EXPECT_EQ(lines, (QStringList{"1.10.0", "1.9.2 *", "1.0.0"}));

    // A loader that throws must still end the loading state, leaving an empty list.
    History failed([]() -> QList<ReleaseNotes> { throw std::runtime_error("no bundle"); });
    EXPECT_FALSE(failed.history->loading());
    EXPECT_TRUE(failed.history->entries().isEmpty());
}
