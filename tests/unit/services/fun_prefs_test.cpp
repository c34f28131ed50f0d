// The device's fun preferences: how fun-prefs.json is read, and that each
// change is published and written whole.
#include "core/json_file.h"
#include "services/fun_prefs.h"
#include "state/paths_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// A temporary folder and a registry whose app paths point at it. Members are destroyed in reverse
// order, so the registry goes before the folder it uses is removed.
struct Store
{
    QTemporaryDir dir;
    std::unique_ptr<reg::Registry> registry;

    // Without a file text no fun-prefs.json is made. A root other than the temporary folder
    // redirects the registry only; path() still points into dir.
    explicit Store(const char* file = nullptr, const QString& root = {})
    {
        // The text is written before the registry exists, so the first read of the provider finds
        // it. The QFile ends with this block, which closes it and puts the bytes on disk.
        if (file) {
            QFile f(path());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(root.isEmpty() ? dir.path() : root))});
    }
    QString path() const { return dir.filePath(QStringLiteral("fun-prefs.json")); }
    FunPrefs state() { return registry->read(funPrefsProvider); }
};

TEST(FunPrefs, ReadsWhatIsWellFormedAndDropsTheRest)
{
    struct Case
    {
        const char* file;
        // No value means the file gave no usable choice for that kind, which is not the same as
        // false.
        std::optional<bool> movie, show;
        std::optional<QString> bumped;
        // How many entries of hidden_until survive the reading.
        qsizetype hidden;
    };
    // In the first row "yes" is not a boolean, so show has no value while movie stays true. In the
    // third, "soon" is no time and 7 no string, so one of three hidden entries is left. The last
    // two rows, a list at the top and a text cut short, both end in empty preferences.
    const Case cases[] = {
        {R"({"downloaded_filter":{"movie":true,"show":"yes"},"hidden_until":{},)"
         R"("nudge_shown_day":null,"bumped_week":"2026-03-01T00:00:00Z"})",
         true, std::nullopt, QStringLiteral("2026-03-01T00:00:00Z"), 0},
        // A marker of the wrong type is dropped alone; the filters and the
        // hidden cards stay, so the next save does not wipe them.
        {R"({"downloaded_filter":{"movie":true},"hidden_until":)"
         R"({"streak_nudge":"2026-01-02T03:04:05Z"},"nudge_shown_day":[1],"bumped_week":5})",
         true, std::nullopt, std::nullopt, 1},
        {R"({"downloaded_filter":{"show":false},"hidden_until":)"
         R"({"streak_nudge":"2026-01-02T03:04:05Z","catchup:4":"soon","x":7}})",
         std::nullopt, false, std::nullopt, 1},
        {R"([true])", std::nullopt, std::nullopt, std::nullopt, 0},
        {R"({"downloaded_fil)", std::nullopt, std::nullopt, std::nullopt, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Store store(c.file);
        const FunPrefs p = store.state();
        EXPECT_EQ(p.downloaded(QStringLiteral("movie")), c.movie);
        EXPECT_EQ(p.downloaded(QStringLiteral("show")), c.show);
        EXPECT_EQ(p.bumpedWeek, c.bumped);
        EXPECT_EQ(p.hiddenUntil.size(), c.hidden);
    }
}

TEST(FunPrefs, AChoiceIsPublishedAndWrittenWithAllFourKeys)
{
    // The file lacks bumped_week and has its time at an offset of one hour, so the save has
    // something to fill in and something to convert.
    Store store(R"({"downloaded_filter":{"show":true},"hidden_until":)"
                R"({"streak_nudge":"2026-01-02T04:04:05+01:00"},"nudge_shown_day":"d"})");
    // Listening alone must not count: the one notification expected below is that of the change.
    int published = 0;
    auto sub = store.registry->listen(
        funPrefsProvider, [&](const std::optional<FunPrefs>&, const FunPrefs&) { ++published; });
    store.registry->holder(funPrefsProvider).setDownloadedFilter(QStringLiteral("movie"), false);
    store.registry->flush();
    EXPECT_EQ(published, 1);
    EXPECT_EQ(store.state().downloaded(QStringLiteral("movie")), false);

    const auto saved = JsonFile::readSync(store.path());
    ASSERT_TRUE(saved);
    // All four keys are written even if unset: bumped_week becomes null. The untouched show filter
    // survives, and 04:04:05+01:00 comes back as 03:04:05.000Z, in UTC with milliseconds.
    EXPECT_EQ(*saved, Json::parse(R"({"downloaded_filter":{"movie":false,"show":true},)"
                                  R"("hidden_until":{"streak_nudge":"2026-01-02T03:04:05.000Z"},)"
                                  R"("nudge_shown_day":"d","bumped_week":null})"));
}

TEST(FunPrefs, AFailedWriteKeepsTheChoiceForTheRun)
{
    QTemporaryDir dir;
    // A plain file takes the place of the data folder, so nothing can be created below it and the
    // save has to fail. The choice must still be readable from memory.
    const QString root = dir.filePath(QStringLiteral("not-a-folder"));
    QFile blocker(root);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Store store(nullptr, root);
    store.registry->holder(funPrefsProvider).setDownloadedFilter(QStringLiteral("show"), true);
    EXPECT_EQ(store.state().downloaded(QStringLiteral("show")), true);
}

} // namespace
