// The billboard's buttons: the downloading label, the round button's
// tooltip, and the download of a show's next episode by its file id.

#include "support/async_test.h"
#include "services/download_actions_entry.h"
#include "ui/catalog/card_actions.h"
#include "ui/catalog/home_rules.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ombla::test {
namespace {

// Title details are built from short JSON texts and fed to the billboard's label and tooltip rules
// and to its download action. The action finds its `DownloadActions` through the registry, so the
// download test overrides that provider with a fake that records the ids it is asked for. The
// coroutine is then run to its end, and both the recorded ids and the returned message are
// compared.
models::TitleDetail heroDetail(const char* json)
{
    return models::TitleDetail::fromJson(Json::parse(json));
}

// The title id 5, episode id 502 and file id 202 all differ, so passing the wrong one shows up in
// the recorded list.
constexpr const char* showWithNext = R"({"id": 5, "kind": "show", "name": "Signal Lane",
    "next_up": {"episode": {"id": 502, "season_number": 1, "episode_number": 2, "name": "Call-In"},
                "media_file_id": 202, "position_s": 3}})";
constexpr const char* showWithoutNext = R"({"id": 5, "kind": "show", "name": "Signal Lane"})";
constexpr const char* film = R"({"id": 1, "kind": "movie", "name": "Night Harbor"})";

// Records which files were asked for by id; fails when told to.
class FakeActions : public DownloadActions
{
public:
    bool fail = false;
    std::vector<qint64> byId;
    DownloadJob download(const models::TitleDetail&, const models::MediaFile&,
                         std::optional<models::Episode>) override
    {
        return {};
    }
    QCoro::Task<DownloadJob> downloadFileId(qint64 mediaFileId) override
    {
        // Recorded before the throw, so the failing case also sees 202 in the list.
        byId.push_back(mediaFileId);
        if (fail)
            throw std::runtime_error("lookup failed");
        co_return DownloadJob{};
    }
    int downloadSeason(const models::TitleDetail&, const models::Season&) override { return 0; }
};

TEST(HeroButtons, LabelsAndTooltip)
{
    // The percentage is cut, not rounded: 0.379 gives 37, and 0.999 stays at 99 rather than
    // reading 100 before the end.
    EXPECT_EQ(heroDownloadingLabel(0.379), "Downloading 37%");
    EXPECT_EQ(heroDownloadingLabel(0.999), "Downloading 99%");
    EXPECT_EQ(heroDownloadTooltip(heroDetail(showWithoutNext)), "Choose episodes");
    EXPECT_TRUE(heroChoosesEpisodes(heroDetail(showWithoutNext)));
    EXPECT_EQ(heroDownloadTooltip(heroDetail(showWithNext)), "Download");
    EXPECT_EQ(heroDownloadTooltip(heroDetail(film)), "Download");
    EXPECT_FALSE(heroChoosesEpisodes(heroDetail(film)));
}

TEST(HeroButtons, ShowDownloadsItsNextEpisodeByFileId)
{
    struct Case
    {
        bool fail;
        SnackMessage message;
    };
    const Case cases[] = {
        {false, {QStringLiteral("Downloading Signal Lane S01E02"), 0}},
        {true, {QStringLiteral("Couldn't start the download. Are you online?"), 4000}},
    };
    for (const Case& c : cases) {
        // A new fake for each case keeps `byId` to the one id of that run.
        auto fake = std::make_shared<FakeActions>();
        fake->fail = c.fail;
        reg::Registry registry({reg::overrideValue(downloadActionsProvider,
                                                   std::shared_ptr<DownloadActions>(fake))});
        const auto message = run(downloadHero(&registry, heroDetail(showWithNext)));
        EXPECT_EQ(fake->byId, std::vector<qint64>{202});
        ASSERT_TRUE(message.has_value());
        EXPECT_EQ(*message, c.message);
    }
}

} // namespace
} // namespace ombla::test
