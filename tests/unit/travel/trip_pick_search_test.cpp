// The add-picks sheet's search on the virtual clock: the 300 ms wait that
// each keystroke restarts, the latest query winning over a slower older
// answer, an emptied field bringing the suggestions back, a failed search
// keeping what was shown.
#include "account/api_entries.h"
#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "ui/travel/trip_screens.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <map>

namespace ombla {
namespace {

// Answers each query after its own delay with one title named after it.
class SlowSearch final : public HttpOmblaApi
{
public:
    SlowSearch() : HttpOmblaApi(nullptr) {}
    std::map<QString, qint64> delays;
    QStringList asked;
    QCoro::Task<Json> search(QString text) override
    {
        asked << text;
        return answerLater(text, delays.count(text) ? delays[text] : 0);
    }

private:
    static QCoro::Task<Json> answerLater(QString text, qint64 ms)
    {
        co_await ombla::sleep(ms);
        if (text == QLatin1String("broken"))
            throw ApiException(500, QStringLiteral("server"), QStringLiteral("x"));
        co_return Json{{"items", Json::array({Json{{"id", 1}, {"name", json::str(text)}}, 7})}};
    }
};

QStringList names(const TripPickSearch& s)
{
    QStringList out;
    for (const QVariant& v : s.results())
        out << qvariant_cast<models::TitleCard>(v).name;
    return out;
}

TEST(TripPickSearch, WaitsForTheTypingToRestAndTheLatestQueryWins)
{
    ScopedVirtualScheduler clock;
    auto api = std::make_shared<SlowSearch>();
    reg::Registry r({reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api))});
    reg::Registry::setCurrent(&r);
    TripPickSearch search;
    auto settle = [&](qint64 ms) {
        clock->advance(ms);
        QCoreApplication::processEvents();
    };

    search.setText(QStringLiteral("o"));
    settle(299);
    search.setText(QStringLiteral("ol"));
    settle(299);
    EXPECT_TRUE(api->asked.isEmpty()) << "each keystroke restarts the wait";
    settle(1);
    EXPECT_EQ(api->asked, QStringList{"ol"});
    EXPECT_EQ(names(search), QStringList{"ol"}) << "the element that is no object is skipped";

    // An older, slower answer arrives after the newer one: it is dropped.
    api->delays[QStringLiteral("old")] = 500;
    api->delays[QStringLiteral("new")] = 100;
    search.setText(QStringLiteral("old"));
    settle(300);
    search.setText(QStringLiteral(" new "));
    settle(300);
    settle(100);
    EXPECT_EQ(names(search), QStringList{"new"});
    settle(500);
    EXPECT_EQ(names(search), QStringList{"new"}) << "the older query's answer came last";

    // A failed search keeps what is shown; an emptied field clears it
    // without asking.
    search.setText(QStringLiteral("broken"));
    settle(300);
    EXPECT_EQ(names(search), QStringList{"new"});
    const qsizetype asked = api->asked.size();
    search.setText(QStringLiteral("   "));
    settle(300);
    EXPECT_TRUE(search.results().isEmpty());
    EXPECT_EQ(api->asked.size(), asked);

    // Closed: no more searches, and an answer under way is dropped.
    api->delays[QStringLiteral("late")] = 200;
    search.setText(QStringLiteral("late"));
    settle(300);
    search.close();
    settle(200);
    EXPECT_TRUE(search.results().isEmpty());
    search.setText(QStringLiteral("again"));
    settle(300);
    EXPECT_FALSE(api->asked.contains(QStringLiteral("again")));
    reg::Registry::setCurrent(nullptr);
}

} // namespace
} // namespace ombla
