// The lobby's words: the status line's eight rules, the download phrases,
// the stand-in card, who counts as online, the session's finished copy and
// the link's dots by pixel.
#include "services/together/together_job.h"
#include "support/qt_text.h"
#include "ui/together/lobby_link_painter.h"
#include "ui/together/lobby_rules.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ombla;
using ombla::test::s;

namespace {

// Checks the lobby's wording, its split of participants, the search for a session's download and
// the dots of the link between seats. Small builders make the input: sessions go through JSON and
// the model's own parser, jobs are filled in by hand, and the link is painted into an image whose
// pixels are read back. The tests share no changing state, so they can run in any order. Most
// expectations are exact strings, so a change of wording in the rules has to be made here too.
constexpr qint64 kMe = 7;

// The two flags default to false, so a short entry such as {1, "A", "invited"} means someone who
// is neither ready nor has the file.
struct Who
{
    qint64 id;
    const char* name;
    const char* state;
    bool ready = false;
    bool hasFile = false;
};

// Goes through fromJson instead of setting fields, so the tests also depend on the key names used
// here. Without an episode both episode keys are left out, which makes it a film session.
models::TogetherSession session(std::initializer_list<Who> people,
                                std::optional<int> episode = std::nullopt)
{
    Json list = Json::array();
    for (const Who& w : people)
        list.push_back(Json{{"user", {{"id", w.id}, {"display_name", w.name}}},
                            {"state", w.state},
                            {"ready", w.ready},
                            {"has_file", w.hasFile}});
    Json j = {{"id", "s1"}, {"title_id", 1}, {"participants", list}};
    if (episode) {
        // The flat id and the nested one must agree: episode 5 gets 505 in both places, so an id
        // can't be mistaken for an episode number.
        j["episode_id"] = 500 + *episode;
        j["episode"] = {{"id", 500 + *episode},
                        {"season_number", 1},
                        {"episode_number", *episode},
                        {"name", "Pilot"}};
    }
    return models::TogetherSession::fromJson(j);
}

// The size is fixed at 1000 bytes, so progress reads as thousandths: 0.379 becomes about 379
// bytes. The expected texts round down, giving 37%, so a byte lost in the cast to qint64 doesn't
// matter.
DownloadJob job(double progress, DownloadStatus status = DownloadStatus::downloading)
{
    DownloadJob j;
    j.file.size = 1000;
    j.bytesDone = qint64(progress * 1000);
    j.status = status;
    return j;
}

// Feeds the split from lobbyPeople into lobbyStatusLine, using kMe for both so that they agree on
// who is "me". The parameter s hides the string helper of the same name, so the conversion is left
// to the caller.
QString line(const models::TogetherSession& s, std::optional<DownloadJob> j = std::nullopt)
{
    const LobbyPeople people = lobbyPeople(s, kMe);
    return lobbyStatusLine(s, kMe, people.others, people.declined, j);
}

TEST(LobbyStatusLine, Rules)
{
    struct Case
    {
        models::TogetherSession session;
        std::optional<DownloadJob> job;
        const char* want;
    };
    // Each row is built so that one rule decides the line. With five people invited, three are
    // named and the other 5 - 3 = 2 are counted. A lone participant and a session where everyone
    // else declined give different lines, although nobody is left to wait for in either.
    const Case cases[] = {
        {session({{kMe, "Sam", "joined"}}), {}, "Waiting for someone to join\u2026"},
        {session({{kMe, "Sam", "joined"}, {1, "Anna", "declined"}, {2, "Ben", "declined"}}),
         {},
         "Anna & Ben can't make it right now"},
        {session({{kMe, "Sam", "joined"},
                  {1, "A", "invited"},
                  {2, "B", "invited"},
                  {3, "C", "invited"},
                  {4, "D", "invited"},
                  {5, "E", "invited"}}),
         {},
         "Waiting for A, B, C & 2 more\u2026"},
        {session({{kMe, "Sam", "joined"}, {1, "Anna", "joined", true, true}}, 5), job(0.379),
         "Sam is downloading E05 (37%)"},
        {session({{kMe, "Sam", "joined"}, {1, "Anna", "joined", true, true}}), job(0.379),
         "Sam is downloading it (37%)"},
        {session({{kMe, "", "joined"}, {1, "Anna", "joined", true, true}}), job(0.5),
         "Someone is downloading it (50%)"},
        // With the file, my finished job says nothing.
        {session({{kMe, "Sam", "joined", true, true}, {1, "Anna", "joined", true, true}}),
         job(1, DownloadStatus::completed), "Everyone's ready!"},
        {session({{kMe, "Sam", "joined", false, true}, {1, "Anna", "joined", true, true}}),
         {},
         "Anna is ready!"},
        // Someone who left is named among the ready, never waited for.
        {session({{kMe, "Sam", "joined", false, true},
                  {1, "Anna", "joined", true, true},
                  {2, "Ben", "left"}}),
         {},
         "Anna & Ben is ready!"},
        {session({{kMe, "Sam", "joined", true, true},
                  {1, "Anna", "joined", true, true},
                  {2, "Ben", "joined", false, false}}),
         {},
         "Ben is downloading it\u2026"},
        {session({{kMe, "Sam", "joined", true, true},
                  {1, "Anna", "joined", false, true},
                  {2, "Ben", "joined", false, true}},
                 3),
         {},
         "Waiting for Anna & Ben to get ready\u2026"},
        // Not a participant: everyone else being ready is enough.
        {session({{1, "Anna", "joined", true, true}}), {}, "Everyone's ready!"},
        // Without a job the rule of the others' states applies.
        {session({{kMe, "Sam", "joined"}, {1, "Anna", "joined", true, true}}),
         {},
         "Anna is ready!"},
    };
    // Each row gets its own split and is checked with EXPECT, so one wrong sentence doesn't hide
    // the rows after it.
    for (const Case& c : cases)
        EXPECT_EQ(s(line(c.session, c.job)), c.want);
}

TEST(LobbyDownloadWords, MineAndOthers)
{
    const auto ep3 = session({{kMe, "Sam", "joined"}}, 3);
    // Episode numbers are padded to two digits, so 3 gives E03 while 12 stays E12. A session
    // without an episode falls back to "it".
    EXPECT_EQ(s(lobbyWhat(ep3)), "E03");
    EXPECT_EQ(s(lobbyWhat(session({}, 12))), "E12");
    EXPECT_EQ(s(lobbyWhat(session({}))), "it");
    // The text is optional. value_or turns a missing one into an empty string, so the comparison
    // fails cleanly instead of reading an empty optional.
    EXPECT_EQ(s(myDownloadText(ep3, job(0.427)).value_or(QString())), "downloading E03 (42%)");
    EXPECT_FALSE(myDownloadText(ep3, std::nullopt));
    // A finished job gives no text even though this participant's has_file is still false: the
    // job's status decides here.
    EXPECT_FALSE(myDownloadText(ep3, job(1, DownloadStatus::completed)));
    // The seat's text starts with a capital, unlike the phrase above, which is used inside a
    // sentence. The flag says whether the seat is mine.
    EXPECT_EQ(s(seatDownloadText(ep3, true, job(0.427))), "Downloading E03 (42%)");
    EXPECT_EQ(s(seatDownloadText(ep3, true, job(1, DownloadStatus::completed))), "");
    EXPECT_EQ(s(seatDownloadText(ep3, false, std::nullopt)), "Downloading E03\u2026");
    // A job is passed in for someone else's seat and its 40% must not show, since the job
    // describes my own download.
    EXPECT_EQ(s(seatDownloadText(session({}), false, job(0.4))), "Downloading it\u2026");
}

TEST(LobbyPeople, SplitAndOnline)
{
    const auto s1 = session(
        {{1, "Anna", "joined"}, {kMe, "Sam", "joined"}, {2, "Ben", "declined"}, {3, "Cy", "left"}});
    const LobbyPeople p = lobbyPeople(s1, kMe);
    // Has to be an ASSERT, because the next line reads through p.me.
    ASSERT_TRUE(p.me);
    EXPECT_EQ(p.me->user.id, kMe);
    ASSERT_EQ(p.others.size(), 2);
    EXPECT_EQ(p.others[0].user.id, 1);
    EXPECT_EQ(p.others[1].user.id, 3);
    ASSERT_EQ(p.declined.size(), 1);
    EXPECT_FALSE(lobbyPeople(s1, 99).me);

    // A copy, so that setting online further down leaves the session as it was for fallbackCard.
    models::Participant anna = s1.participants[0];
    // Three things can make a seat online: its id in the given set, its being my own seat, or the
    // participant's own flag. Each is tried alone, after a first check with none of them.
    EXPECT_FALSE(seatOnline(anna, kMe, {}));
    EXPECT_TRUE(seatOnline(anna, kMe, {1}));
    EXPECT_TRUE(seatOnline(anna, 1, {}));
    anna.online = true;
    EXPECT_TRUE(seatOnline(anna, kMe, {}));

    const models::TitleCard card = fallbackCard(s1);
    EXPECT_EQ(card.id, 1);
    EXPECT_EQ(s(card.name), "something");
    EXPECT_EQ(s(card.kind), "movie");
}

// The queue position doubles as the job's id, so an expected "2" names the job at position 2
// wherever it stands in the list.
DownloadJob file(qint64 pos, qint64 title, std::optional<qint64> episode, DownloadStatus status)
{
    DownloadJob j;
    j.queuePos = pos;
    j.id = QString::number(pos);
    j.status = status;
    j.file.titleId = title;
    // Without an episode the kind and the episode fields keep their defaults, which is how the
    // film jobs are made.
    if (episode) {
        j.file.kind = QStringLiteral("show");
        j.file.seasonNumber = 1;
        j.file.episodeId = episode;
    }
    return j;
}

TEST(TogetherJob, FindsTheSessionsFile)
{
    using S = DownloadStatus;
    // Queue order, not list order.
    const std::vector<DownloadJob> film = {
        file(3, 1, {}, S::completed), file(1, 1, {}, S::canceled), file(2, 1, {}, S::completed)};
    // Position 1 comes first but is canceled, so position 2 is taken, ahead of position 3, which
    // stands first in the list. Both lookups skip the canceled job.
    EXPECT_EQ(togetherJob(film, 1, std::nullopt)->id, u"2");
    EXPECT_EQ(anyTogetherJob(film, 1, std::nullopt)->id, u"2");
    EXPECT_FALSE(togetherJob(film, 9, std::nullopt));

    // A film session never takes an episode of the show, and the reverse.
    const std::vector<DownloadJob> show = {file(1, 4, 41, S::completed),
                                           file(2, 4, 42, S::downloading)};
    EXPECT_FALSE(togetherJob(show, 4, std::nullopt));
    EXPECT_EQ(togetherJob(show, 4, 41)->id, u"1");
    // Episode 42 is still downloading: togetherJob wants a finished file, while anyTogetherJob
    // also accepts one on its way.
    EXPECT_FALSE(togetherJob(show, 4, 42));
    EXPECT_EQ(anyTogetherJob(show, 4, 42)->id, u"2");
}

QImage link(QSizeF size, qreal phase, bool active)
{
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels. Clearing it to transparent makes each alpha read later
    // the painter's own work.
    image.fill(Qt::transparent);
    QPainter p(&image);
    LobbyLinkPainter::paint(p, size, phase, active);
    return image;
}

int alphaAt(const QImage& image, int i)
{
    // dotX gives a fractional place, so it is rounded to the nearest pixel; the row is the middle
    // one, 20 of 40 here.
    const int x = qRound(LobbyLinkPainter::dotX(i, image.width()));
    return qAlpha(image.pixel(x, image.height() / 2));
}

TEST(LobbyLinkPainter, DotsByPixel)
{
    const QSizeF size(120, 40);
    // On 120 points dots 3 to 5 lie within 16 of the heart and are left
    // out; the others are drawn at a quarter of full brightness while
    // inactive.
    const QImage idle = link(size, 0, false);
    for (int i = 0; i < LobbyLinkPainter::kDots; ++i) {
        EXPECT_EQ(LobbyLinkPainter::dotShown(i, 120), i < 3 || i > 5) << i;
        if (i >= 3 && i <= 5)
            EXPECT_EQ(alphaAt(idle, i), 0);
        else
            EXPECT_NEAR(alphaAt(idle, i), 0.9 * 0.25 * 255, 8) << i;
    }
    EXPECT_EQ(qAlpha(idle.pixel(10, 5)), 0) << "nothing off the middle line";

    // Active at phase 0: dot 0 is the bright head, the dots after it fade
    // and the last ones stay at the floor of 0.2.
    const QImage lit = link(size, 0, true);
    EXPECT_NEAR(alphaAt(lit, 0), 0.9 * 255, 8);
    EXPECT_GT(alphaAt(lit, 1), alphaAt(lit, 2));
    EXPECT_NEAR(alphaAt(lit, 8), 0.9 * 0.2 * 255, 8);
    // Brightness drops by a ninth for each dot away from the head: dot 1 is at 1 - 1/9 of 0.9,
    // which is 0.8.
    EXPECT_NEAR(LobbyLinkPainter::dotAlpha(1, 0, true), 0.9 * (1 - 1.0 / 9), 1e-9);
    // The head moves with the phase: at 2/9 it is on dot 2, and the dot
    // it has just left is at the floor.
    const QImage later = link(size, 2.0 / 9, true);
    EXPECT_NEAR(alphaAt(later, 2), 0.9 * 255, 8);
    // The distance wraps round the nine dots: with the head on dot 2, dot 1 is eight steps away. 1
    // - 8/9 is about 0.11, so the floor of 0.2 applies.
    EXPECT_NEAR(LobbyLinkPainter::dotAlpha(1, 2.0 / 9, true), 0.9 * 0.2, 1e-9);
    // While inactive the phase has no say: 0.5 gives the same quarter brightness as the idle
    // picture at 0.
    EXPECT_NEAR(LobbyLinkPainter::dotAlpha(1, 0.5, false), 0.9 * 0.25, 1e-9);
}

} // namespace
