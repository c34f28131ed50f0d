// The plan sheet against the test server: the bodies the server records
// (keys and their order) for the release day and for a later day, the
// request notes in the success line, and the server's refusal and an
// unreachable server as the user reads them.

#include "account/api_entries.h"
#include "integration/api/server_client_kit.h"
#include "together/movie_dates.h"
#include "ui/catalog/plan_sheet.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The default world with the schedule fixture's entries.
QString scheduleWorld(const QTemporaryDir& dir)
{
    const QString fixtures = QStringLiteral(OMBLA_TEST_SOURCE_DIR "/tests/server/fixtures/");
    const auto read = [](const QString& path) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("fixture missing");
        return Json::parse(f.readAll().toStdString());
    };
    Json world = read(fixtures + "default.json");
    world["schedule"] = read(fixtures + "schedule.json")["schedule"];
    const QString path = dir.filePath(QStringLiteral("world.json"));
    QFile out(path);
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray::fromStdString(world.dump()));
    return path;
}

struct PlanWorld
{
    // The real clock: the server dates its entries from its own start.
    QTemporaryDir dir;
    TestServer server{{QStringLiteral("--fixture"), scheduleWorld(dir)}};
    ServerClientKit kit{server};
    reg::Registry registry{{reg::overrideValue(
        apiProvider, std::shared_ptr<OmblaApi>(kit.api.get(), [](OmblaApi*) {}))}};

    models::ScheduleEntry entry(qint64 id)
    {
        const Json answer = run(kit.api->schedule());
        for (const Json& item : answer.at("items")) {
            if (item.at("id") == id)
                return models::ScheduleEntry::fromJson(item);
        }
        throw std::runtime_error("no such entry");
    }
    std::string lastBody(qint64 id)
    {
        const Json recorded = server.requests(QStringLiteral("/api/schedule/%1/plan").arg(id));
        if (recorded.empty())
            return {};
        return recorded.back().at("json").dump();
    }
};

TEST(PlanSheetServer, BodiesForTheReleaseDayAndALaterDay)
{
    PlanWorld w;
    PlanSheetController sheet(&w.registry, false);
    sheet.setEntry(w.entry(62)); // a release the library lacks
    models::Person sam;
    sam.user.id = 3;
    sam.user.username = QStringLiteral("sam");
    sheet.setInputs({sam}, true, {});
    for (int id : {2, 1}) {
        models::TitleCard card;
        card.id = id;
        sheet.addTitle(QVariant::fromValue(card));
    }
    const auto [closed, message] = run(sheet.sendNow());
    ASSERT_TRUE(closed) << message.toStdString();
    EXPECT_EQ(
        w.lastBody(62),
        R"({"guest_ids":[3],"release_time":"20:00","request":true,"more":[{"title_id":2},{"title_id":1}]})");
    EXPECT_TRUE(message.startsWith(QStringLiteral("Planned 💌 sam will get an invite. ")))
        << message.toStdString();

    // The second day after release, without the request.
    sheet.chooseDay(2);
    sheet.setRequestIfMissing(false);
    sheet.removeTitle(2);
    sheet.removeTitle(1);
    const auto later = run(sheet.sendNow());
    ASSERT_TRUE(later.first) << later.second.toStdString();
    const QString startsAt = sheet.startsAtUtc().toUTC().toString(Qt::ISODateWithMs);
    EXPECT_EQ(w.lastBody(62),
              R"({"guest_ids":[3],"starts_at":")" + startsAt.toStdString() + R"("})");
    EXPECT_TRUE(startsAt.endsWith(QLatin1Char('Z')));
    EXPECT_EQ(later.second, QStringLiteral("Planned 💌 sam will get an invite."));
}

TEST(PlanSheetServer, RefusedAndUnreachable)
{
    PlanWorld w;
    PlanSheetController sheet(&w.registry, false);
    auto unknown = w.entry(61);
    unknown.id = 999;
    sheet.setEntry(unknown);
    sheet.setInputs({}, false, {});
    QString failed;
    QObject::connect(&sheet, &PlanSheetController::failed, [&](const QString& m) { failed = m; });
    const auto refused = run(sheet.sendNow());
    EXPECT_FALSE(refused.first);
    EXPECT_FALSE(refused.second.isEmpty());
    EXPECT_NE(refused.second, QStringLiteral("You're offline. Plan it once you're connected."));
    EXPECT_EQ(failed, refused.second);
    EXPECT_FALSE(sheet.sending());

    w.kit.base = QStringLiteral("http://127.0.0.1:1");
    const auto offline = run(sheet.sendNow());
    EXPECT_EQ(offline,
              std::pair(false, QStringLiteral("You're offline. Plan it once you're connected.")));
}

} // namespace
} // namespace ombla::test
