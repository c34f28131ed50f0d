// The admin kit's rules: how long ago, the sentence of every failure, and
// runAdmin's outcome with and without a snack bar to report to.
#include "api/api_exception.h"
#include "core/scheduler.h"
#include "support/async_test.h"
#include "ui/admin/admin_kit.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Packs the failure into the exception_ptr that adminErrorText takes. A nullopt status stands for
// a request that got no answer.
std::exception_ptr api(std::optional<int> status, const char* code, const char* message)
{
    return std::make_exception_ptr(
        ApiException(status, QString::fromUtf8(code), QString::fromUtf8(message)));
}

TEST(AdminKit, AgoLabelEdges)
{
    // Passing now in keeps the edges exact to the second. It is local time, so the row given in
    // UTC also checks that instants are compared, not clock readings.
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0));
    struct Case
    {
        const char* name;
        std::optional<QDateTime> time;
        QString label;
    };
    // Ages are cut down to whole units, not rounded: 23 h 59 min stays 23 h, and 49 h is 2 d.
    // Minutes start at 120 s, so "1 min ago" never appears in the rows, and a time ahead of now
    // reads "just now" instead of a negative age.
    const Case cases[] = {
        {"no time", std::nullopt, "never"},
        {"1 min 59 s", now.addSecs(-119), "just now"},
        {"2 min", now.addSecs(-120), "2 min ago"},
        {"59 min", now.addSecs(-59 * 60), "59 min ago"},
        {"60 min", now.addSecs(-3600), "1 h ago"},
        {"23 h 59 min", now.addSecs(-(23 * 3600 + 59 * 60)), "23 h ago"},
        {"24 h", now.addSecs(-24 * 3600), "1 d ago"},
        {"49 h", now.addSecs(-49 * 3600), "2 d ago"},
        {"in the future", now.addSecs(3 * 3600), "just now"},
        {"given in UTC", now.toUTC().addSecs(-5 * 60), "5 min ago"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(agoLabel(c.time, now), c.label);
    }
}

TEST(AdminKit, FailureSentences)
{
    struct Case
    {
        const char* name;
        std::exception_ptr failure;
        QString sentence;
    };
    // The rows also fix which rule wins: a missing status beats the code, the forbidden_network
    // code beats the server's sentence, and another 403 gets a fixed sentence. The 500 passes on
    // the server's own words, or the general sentence when they are empty.
    const Case cases[] = {
        {"not from the server", std::make_exception_ptr(std::runtime_error("x")),
         "Something went wrong. Please try again."},
        {"no answer, whatever the code", api(std::nullopt, "forbidden_network", "offline"),
         "Can't reach the server right now."},
        {"outside the home network, despite the server's sentence",
         api(403, "forbidden_network", "Nope."), "Admin is only available on your home network."},
        {"network in capitals in a 403", api(403, "forbidden", "Only on the local NETWORK."),
         "Admin is only available on your home network."},
        {"another 403", api(403, "forbidden", "Forbidden."),
         "You don't have permission to do that."},
        {"a 500 with the server's sentence", api(500, "boom", "The disk is full."),
         "The disk is full."},
        {"a 500 without one", api(500, "boom", ""), "Something went wrong. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adminErrorText(c.failure), c.sentence);
    }
}

TEST(AdminKit, NetworkBlockIsOnlyA403)
{
    EXPECT_TRUE(isAdminNetworkBlock(ApiException(403, "forbidden_network", "")));
    EXPECT_TRUE(isAdminNetworkBlock(ApiException(403, "x", "Home Network only")));
    // Code and message would both match here, so the status alone turns it down.
    EXPECT_FALSE(isAdminNetworkBlock(ApiException(401, "forbidden_network", "network")));
    EXPECT_FALSE(isAdminNetworkBlock(ApiException(std::nullopt, "network", "network down")));
}

// The sleep makes the task suspend before it finishes, which lets RunAdminKeepsTheHostItFoundFirst
// delete the page in between.
QCoro::Task<void> succeed()
{
    co_await ombla::sleep(1);
}
QCoro::Task<void> failWith403()
{
    co_await ombla::sleep(1);
    // Neither the code nor the message mentions the network, so this 403 takes the permission
    // sentence.
    throw ApiException(403, QStringLiteral("forbidden"), QStringLiteral("No."));
}

TEST(AdminKit, RunAdminWithoutSnackBarStillRunsAndAnswers)
{
    int runs = 0;
    auto ok = [&runs]() {
        ++runs;
        return succeed();
    };
    EXPECT_TRUE(test::run(runAdmin(nullptr, ok, QStringLiteral("Saved"))));
    EXPECT_FALSE(test::run(runAdmin(nullptr, failWith403)));
    EXPECT_EQ(runs, 1);
}

TEST(AdminKit, RunAdminReportsToTheNearestSnackBar)
{
    QQuickItem page;
    auto* host = new AdminSnackHost(&page);
    host->setParentItem(&page);
    auto* card = new QQuickItem(&page);
    card->setParentItem(&page);
    auto* button = new QQuickItem(card);
    button->setParentItem(card);
    // The host is a sibling of the card, not an ancestor of the button, so following parents alone
    // would miss it; it has to be found by way of the page they share.
    ASSERT_EQ(AdminSnackHost::of(button), host);

    // One spy counts over all three runs, so the final 2 is one message for the done text and one
    // for the failure.
    QSignalSpy shown(host, &AdminSnackHost::message);
    EXPECT_TRUE(test::run(runAdmin(button, succeed)));
    EXPECT_EQ(shown.count(), 0) << "no done text, nothing shown";
    EXPECT_TRUE(test::run(runAdmin(button, succeed, QStringLiteral("Saved"))));
    EXPECT_FALSE(test::run(runAdmin(button, failWith403, QStringLiteral("Saved"))));
    ASSERT_EQ(shown.count(), 2);
    EXPECT_EQ(shown.at(0).at(0).toString(), QStringLiteral("Saved"));
    EXPECT_EQ(shown.at(1).at(0).toString(),
              QStringLiteral("You don't have permission to do that."));
}

TEST(AdminKit, RunAdminKeepsTheHostItFoundFirst)
{
    // The page that started the write goes away before the answer: the
    // outcome still reaches the screen's snack bar.
    QQuickItem screen;
    auto* host = new AdminSnackHost(&screen);
    host->setParentItem(&screen);
    auto* page = new QQuickItem;
    page->setParentItem(&screen);
    QSignalSpy shown(host, &AdminSnackHost::message);
    // A QCoro task starts at once and runs to its first wait, so runAdmin has to look up the host
    // before then; when it resumes, page is a dangling pointer.
    auto task = runAdmin(page, succeed, QStringLiteral("Removed"));
    delete page;
    EXPECT_TRUE(test::run(std::move(task)));
    EXPECT_EQ(shown.count(), 1);
}

} // namespace
} // namespace ombla
