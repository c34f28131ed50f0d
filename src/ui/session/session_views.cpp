/*
 * Works out what the watching-together views show: countdown and intro animation values, vote and
 * request sentences, break clocks and lists of people. The free functions do the work on plain
 * values and typed models, with the time or progress passed in, so they keep no state. The
 * SessionViews methods are the QML side: they unpack variants, call the free function and pack the
 * result into a map, list or string. Only a few of them read the current registry, and these have
 * a fallback for when there is none.
 */
#include "ui/session/session_views.h"

#include "looks/theater_theme.h"
#include "downloads/downloads_state.h"
#include "playback/partial_guard.h"
#include "services/downloaded_cards.h"
#include "registry/registry.h"
#include "services/together/group_control.h"
#include "services/together/together_inputs.h"
#include "services/together/together_prefs.h"

#include <QColor>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ombla {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The arch of the intro spreads its people over 140°.
constexpr double kArcSpread = 2.443460952792061;

double clamp01(double v)
{
    // std::clamp would let NaN through, so NaN and both infinities become 0 here.
    return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0;
}

QString argbText(QRgb c)
{
    return QColor::fromRgba(c).name(QColor::HexArgb);
}

// Gives no id for an unset or null variant and for a value that doesn't convert to a number, so
// callers can treat "not known" as one case.
std::optional<qint64> idOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const qint64 id = v.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return id;
}

} // namespace

double intervalOf(double p, double from, double to)
{
    // Maps p to its share of the window: 0.11 in 0 to 0.22 gives 0.5. Equal bounds divide by zero,
    // which clamp01 turns into 0.
    return clamp01((p - from) / (to - from));
}

CountdownFace countdownFaceAt(qint64 msLeft)
{
    CountdownFace f;
    // Rounds up to whole seconds, so 2001 ms counts as 3 and 2000 ms as 2.
    const qint64 seconds = msLeft > 0 ? (msLeft + 999) / 1000 : 0;
    // The digit stays between 1 and 9: twelve seconds left still shows 9, and a finished countdown
    // shows 1, with done telling the two apart.
    f.n = int(std::clamp<qint64>(seconds, 1, 9));
    if (msLeft > 0) {
        // b is the part of the current second that has passed: 1250 ms left gives 0.75. An exact
        // 2000 has remainder 0 and is taken as 1000, so the new second starts at b = 0 and not at
        // its end.
        qint64 r = msLeft % 1000;
        if (r == 0)
            r = 1000;
        f.b = 1 - double(r) / 1000;
    } else {
        f.b = 1;
    }
    // The ease's input reaches 1 at b = 1/2.4, about 0.42, so the digit settles before the middle
    // of its second and then keeps its size.
    f.scale = 1.7 - 0.7 * easeOutBack(clamp01(2.4 * f.b));
    double blink = 1;
    // Fades in over the first 12 % of the second and out over the last 14 %: b = 0.06 and b = 0.93
    // both give 0.5.
    if (f.b < 0.12)
        blink = f.b / 0.12;
    else if (f.b > 0.86)
        blink = 1 - (f.b - 0.86) / 0.14;
    f.blink = clamp01(blink);
    f.done = msLeft < 1;
    return f;
}

IntroStages introStagesAt(double p)
{
    // The windows overlap on purpose of a flowing intro: at p = 0.5 the third stage is two thirds
    // through its window while the fourth is at about 0.62. The beat makes three full swings
    // between 0.92 and 1.08 and is back at 1 when p reaches 1.
    IntroStages s;
    s.s1 = easeOutCubic(intervalOf(p, 0, 0.22));
    s.s2 = easeOutBack(intervalOf(p, 0.12, 0.45));
    s.s3 = easeOutCubic(intervalOf(p, 0.38, 0.56));
    s.s4 = elasticOut(intervalOf(p, 0.42, 0.55));
    s.s5 = easeOutCubic(intervalOf(p, 0.56, 0.8));
    s.s6 = easeInCubic(intervalOf(p, 0.9, 1));
    s.beat = 1 + 0.08 * std::sin(6 * kPi * p);
    return s;
}

ArcPlace introArcPlace(int i, int n, double appear, double width)
{
    // The radius stops growing at a width of about 867, where 30 % reaches 260.
    const double r = std::min(0.3 * width, 260.0);
    // Three people stand at 20°, 90° and 160°, left to right because x takes the negative cosine.
    // A single person stands at 90°, which also avoids dividing by n - 1 = 0.
    const double theta = n <= 1 ? kPi / 2 : kPi / 2 + (double(i) / (n - 1) - 0.5) * kArcSpread;
    // Each person starts 0.12 after the one before, and the factor stretches the time so the last
    // still finishes. With n = 3 the third starts at appear = 0.24/1.36, about 0.18, and is done
    // at about 0.91.
    const double e = easeOutBack(clamp01(appear * (1 + 0.12 * n) - 0.12 * i));
    ArcPlace place;
    place.e = e;
    place.x = -std::cos(theta) * r * e;
    // 0.342 is the sine of 20°, so the outer two of a full arc end at y = 30 and the middle ones
    // higher. At e = 0 everyone waits at the centre, 120 down.
    place.y = (30 - (std::sin(theta) - 0.342) * r * 0.35) * e + 120 * (1 - e);
    return place;
}

double introBandWidth(double available)
{
    // A view without a usable width yet gets a fixed 1200, so that the places computed from it
    // stay finite.
    if (!std::isfinite(available) || available <= 0)
        return 1200;
    return available;
}

double introPairOffset(double width, double s2)
{
    // At s2 = 0 each half of the pair is half the width further out; at s2 = 1 only the 76 remain.
    return 76 + (width / 2) * (1 - s2);
}

QString introNamesOf(const QStringList& names)
{
    const qsizetype n = names.size();
    if (n <= 2)
        return names.join(QStringLiteral(" & "));
    if (n == 3)
        return names[0] + QStringLiteral(", ") + names[1] + QStringLiteral(" & ") + names[2];
    // From four names on, three are written out and the rest counted: five names end in "& 2
    // more".
    return names.mid(0, 3).join(QStringLiteral(", ")) + QStringLiteral(" & ") +
           QString::number(n - 3) + QStringLiteral(" more");
}

QString voteLine(const models::ControlVote& vote, std::optional<qint64> myId)
{
    // Without a known id of one's own, the vote is told by name, even to the person who started
    // it.
    const QString subject = myId && vote.by.id == *myId ? QStringLiteral("You want")
                                                        : vote.by.name() + QStringLiteral(" wants");
    return subject + QStringLiteral(" to ") + vote.actionLabel() + QStringLiteral(" · ") +
           QString::number(vote.yes.size()) + u'/' + QString::number(vote.needed) +
           QStringLiteral(" ✓");
}

bool voteCanAnswer(const models::ControlVote& vote, std::optional<qint64> myId)
{
    // The id is tested first because voted() needs its value; a viewer without an id can't answer.
    return myId && !vote.closed() && !vote.voted(*myId);
}

QString voteSuffix(const models::ControlVote& vote, std::optional<qint64> myId)
{
    // Passed is asked before closed, so a vote that is both reads as passed.
    if (vote.passed())
        return QStringLiteral(" · passed ✓");
    if (vote.closed())
        return QStringLiteral(" · not this time");
    if (voteCanAnswer(vote, myId))
        return QStringLiteral(" · Vote:");
    return {};
}

QString requestText(const models::SessionRequest& request)
{
    const QString name = request.from.name();
    if (request.isSwitch())
        return name + QStringLiteral(" wants to switch to ") +
               (request.title ? request.title->name : QStringLiteral("something else"));
    return name + QStringLiteral(" wants to see that again 🔁");
}

qint64 requestBarLeftMs(qint64 expiresMs, qint64 nowMs)
{
    // An expired request gives 0, and a clock that runs behind can't give more than the full bar.
    return std::clamp<qint64>(expiresMs - nowMs, 0, kRequestBarMs);
}

BreakFace breakFaceAt(qint64 untilMs, qint64 startMs, qint64 nowMs)
{
    const qint64 left = std::max<qint64>(untilMs - nowMs, 0);
    BreakFace f;
    // The divisor is at least 1, so a break whose start isn't before its end doesn't divide by
    // zero.
    f.fraction = clamp01(double(left) / double(std::max<qint64>(untilMs - startMs, 1)));
    // Rounds up like the countdown: 65,500 ms left is 66 seconds and reads "1:06". Minutes aren't
    // carried into hours.
    const qint64 secs = (left + 999) / 1000;
    f.clock = QString::number(secs / 60) + u':' + QString::number(secs % 60).rightJustified(2, u'0');
    return f;
}

QString upNextLine(const models::EpisodeLite& episode)
{
    // An episode number below 1 gives no useful code, so the name stands alone.
    if (episode.episodeNumber >= 1)
        return episode.code() + QStringLiteral(" · ") + episode.name;
    return episode.name;
}

QString seasonEndLine(const QString& titleName, const QString& withNames)
{
    if (withNames.isEmpty())
        return titleName;
    return titleName + QStringLiteral(" · watched together with ") + withNames;
}

QString pausedLine(const models::UserRef& user, bool catchingUp)
{
    return user.name() + (catchingUp ? QStringLiteral(" is catching up…") : QStringLiteral(" paused"));
}

QString pillLine(const QList<models::UserRef>& people)
{
    if (people.isEmpty())
        return QStringLiteral("Watching together");
    QStringList names;
    for (const models::UserRef& u : people)
        names << u.name();
    return QStringLiteral("With ") + names.join(QStringLiteral(" & "));
}

QList<models::UserRef> looseOf(const QList<models::UserRef>& others,
                               const QList<models::CouchSeat>& couches)
{
    // Collects everybody on a couch first, then keeps the others in their given order.
    QSet<qint64> seated;
    for (const models::CouchSeat& c : couches)
        for (const models::UserRef& u : c.people)
            seated.insert(u.id);
    QList<models::UserRef> out;
    for (const models::UserRef& u : others)
        if (!seated.contains(u.id))
            out << u;
    return out;
}

double SessionViews::serverNow() const
{
    reg::Registry* registry = reg::Registry::current();
    if (!registry)
        return 0;
    const auto now = registry->read(togetherServerNowProvider);
    // The provider gives a function, which may be empty; 0 then means that no server time is
    // known.
    return now ? double(now()) : 0;
}

double SessionViews::ease(const QString& curve, double t) const
{
    if (curve == u"outCubic")
        return easeOutCubic(t);
    if (curve == u"outBack")
        return easeOutBack(t);
    if (curve == u"outElastic")
        return elasticOut(t);
    if (curve == u"inCubic")
        return easeInCubic(t);
    // An unknown curve name runs linearly.
    return t;
}

QVariantMap SessionViews::countdown(double msLeft) const
{
    // A non-finite number can't be converted to an integer, so it counts as 0 and the countdown as
    // done.
    const qint64 ms = std::isfinite(msLeft) ? qint64(std::floor(msLeft)) : 0;
    const CountdownFace f = countdownFaceAt(ms);
    return {{QStringLiteral("n"), f.n},
            {QStringLiteral("b"), f.b},
            {QStringLiteral("scale"), f.scale},
            {QStringLiteral("blink"), f.blink},
            {QStringLiteral("done"), f.done}};
}

QVariantMap SessionViews::startFrame(double msLeft, bool introOn) const
{
    const qint64 ms = std::isfinite(msLeft) ? qint64(std::floor(msLeft)) : 0;
    const StartFrame f = startFrameAt(ms, introOn);
    // Indexed by the phase's enum value, so a phase added or moved in the enum needs the same
    // change here.
    static const char* const names[] = {"waiting", "intro", "countdown", "done"};
    const QString phase = QString::fromLatin1(names[int(f.phase)]);
    const double t = f.t;
    const int n = f.n;
    return {{QStringLiteral("phase"), phase}, {QStringLiteral("t"), t}, {QStringLiteral("n"), n}};
}

QVariantMap SessionViews::introStages(double p) const
{
    const IntroStages s = introStagesAt(p);
    return {{QStringLiteral("s1"), s.s1}, {QStringLiteral("s2"), s.s2},
            {QStringLiteral("s3"), s.s3}, {QStringLiteral("s4"), s.s4},
            {QStringLiteral("s5"), s.s5}, {QStringLiteral("s6"), s.s6},
            {QStringLiteral("beat"), s.beat}};
}

QVariantMap SessionViews::arcPlace(int i, int n, double appear, double width) const
{
    const ArcPlace a = introArcPlace(i, n, appear, width);
    return {{QStringLiteral("x"), a.x}, {QStringLiteral("y"), a.y}, {QStringLiteral("e"), a.e}};
}

QVariantMap SessionViews::countdownLook(const QString& themeId) const
{
    // An empty id is passed on as no theme; a null result leaves the backdrop black and uses the
    // fixed glow and heart colours below.
    const TheaterTheme* t = theaterTheme(themeId.isEmpty() ? std::nullopt
                                                           : std::optional<QString>(themeId));
    QColor backdrop(Qt::black);
    if (t) {
        // Black blended 45 % towards the theme's wall colour.
        const QColor wall = QColor::fromRgba(t->tint);
        // Black adds nothing to the blend, so each channel is 0.45 of the wall's: 200 becomes 90.
        backdrop = QColor::fromRgbF(0.45f * wall.redF(), 0.45f * wall.greenF(), 0.45f * wall.blueF());
    }
    return {{QStringLiteral("backdrop"), backdrop.name(QColor::HexArgb)},
            {QStringLiteral("glow"), argbText(t ? t->glow : 0xAAFFB53D)},
            {QStringLiteral("heart"), argbText(t ? t->ring[0] : 0xFFFF4F9A)}};
}

QString SessionViews::voteLine(const QVariant& vote, const QVariant& myId) const
{
    if (!vote.canConvert<models::ControlVote>())
        return {};
    // The ombla:: prefix is needed, here and in the methods below, because the member of the same
    // name hides the free function.
    return ombla::voteLine(vote.value<models::ControlVote>(), idOf(myId));
}

bool SessionViews::canVote(const QVariant& vote, const QVariant& myId) const
{
    if (!vote.canConvert<models::ControlVote>())
        return false;
    return voteCanAnswer(vote.value<models::ControlVote>(), idOf(myId));
}

QString SessionViews::voteSuffix(const QVariant& vote, const QVariant& myId) const
{
    if (!vote.canConvert<models::ControlVote>())
        return {};
    return ombla::voteSuffix(vote.value<models::ControlVote>(), idOf(myId));
}

QString SessionViews::requestText(const QVariant& request) const
{
    if (!request.canConvert<models::SessionRequest>())
        return {};
    return ombla::requestText(request.value<models::SessionRequest>());
}

QVariantMap SessionViews::breakFace(double untilMs, double startMs, double nowMs) const
{
    const BreakFace f = breakFaceAt(qint64(untilMs), qint64(startMs), qint64(nowMs));
    return {{QStringLiteral("fraction"), f.fraction}, {QStringLiteral("clock"), f.clock}};
}

QString SessionViews::upNextLine(const QVariant& episode) const
{
    if (!episode.canConvert<models::EpisodeLite>())
        return {};
    return ombla::upNextLine(episode.value<models::EpisodeLite>());
}

QString SessionViews::pausedLine(const QVariant& user, bool catchingUp) const
{
    return ombla::pausedLine(user.value<models::UserRef>(), catchingUp);
}

QString SessionViews::pillLine(const QVariantList& people) const
{
    QList<models::UserRef> list;
    for (const QVariant& v : people)
        list << v.value<models::UserRef>();
    return ombla::pillLine(list);
}

QVariantList SessionViews::looseOf(const QVariantList& others, const QVariantList& couches) const
{
    QList<models::UserRef> people;
    for (const QVariant& v : others)
        people << v.value<models::UserRef>();
    QList<models::CouchSeat> seats;
    for (const QVariant& v : couches)
        seats << v.value<models::CouchSeat>();
    QVariantList out;
    for (const models::UserRef& u : ombla::looseOf(people, seats))
        out << QVariant::fromValue(u);
    return out;
}

bool SessionViews::introOn() const
{
    reg::Registry* registry = reg::Registry::current();
    // Without a registry the intro counts as switched on.
    return registry ? registry->read(togetherIntroProvider) : true;
}

QVariantList SessionViews::startPeople(const QVariant& session) const
{
    if (!session.canConvert<models::TogetherSession>())
        return {};
    const auto s = session.value<models::TogetherSession>();
    // The host leads the list whatever their participant state, and the loop skips them so they
    // don't appear twice.
    QVariantList out{QVariant::fromValue(s.host)};
    for (const models::Participant& p : s.participants)
        if (p.state == models::ParticipantState::joined && p.user.id != s.host.id)
            out << QVariant::fromValue(p.user);
    return out;
}

QStringList SessionViews::namesFor(const QVariantList& people) const
{
    QStringList out;
    for (const QVariant& v : people)
        out << v.value<models::UserRef>().name();
    return out;
}

QString SessionViews::startSubtitle(const QVariant& session, const QVariant& myId) const
{
    if (!session.canConvert<models::TogetherSession>())
        return {};
    const auto s = session.value<models::TogetherSession>();
    const std::optional<qint64> me = idOf(myId);
    QList<models::UserRef> others;
    // When the viewer's id isn't known nobody is left out, so the line may name the viewer too.
    for (const models::Participant& p : s.participants)
        if (p.state == models::ParticipantState::joined && (!me || p.user.id != *me))
            others << p.user;
    return s.displayName() + QStringLiteral(" · with ") + partnerNames(others);
}

QVariantList SessionViews::joinedPeople(const QVariant& session) const
{
    if (!session.canConvert<models::TogetherSession>())
        return {};
    QVariantList out;
    // The loop binds to a data member, which keeps the temporary session alive until the loop
    // ends; a getter returning a reference wouldn't do that.
    for (const models::Participant& p : session.value<models::TogetherSession>().participants)
        if (p.state == models::ParticipantState::joined)
            out << QVariant::fromValue(p.user);
    return out;
}

QString SessionViews::namesLine(const QVariantList& people) const
{
    QList<models::UserRef> users;
    for (const QVariant& v : people)
        users << v.value<models::UserRef>();
    return partnerNames(users);
}

QVariantList SessionViews::downloadedTitles(double excludeTitleId) const
{
    reg::Registry* registry = reg::Registry::current();
    if (!registry)
        return {};
    const std::vector<DownloadJob> jobs = registry->read(downloadsProvider).completed();
    QVariantList out;
    // Films come before series, as each kind is fetched and sorted by itself.
    for (const char* kind : {"movie", "show"}) {
        const QList<models::TitleCard> cards =
            downloadedCards(jobs, std::nullopt, QString::fromLatin1(kind), QStringLiteral("asc"), std::nullopt,
                            QStringLiteral("name"));
        // QML passes the id as a double, so the card's id is widened for the comparison.
        for (const models::TitleCard& card : cards)
            if (double(card.id) != excludeTitleId)
                out << QVariant::fromValue(card);
    }
    return out;
}

QVariantMap SessionViews::switchChoiceFromCard(const QVariant& card) const
{
    if (!card.canConvert<models::TitleCard>())
        return {};
    const auto c = card.value<models::TitleCard>();
    return {{QStringLiteral("titleId"), c.id},
            {QStringLiteral("name"), c.name},
            {QStringLiteral("poster"), c.poster ? QVariant(*c.poster) : QVariant()}};
}

QVariantList SessionViews::onlineIds(const QVariant& session) const
{
    if (!session.canConvert<models::TogetherSession>())
        return {};
    QVariantList out;
    // Goes by the online flag alone, so people who haven't joined are included when they are
    // online.
    for (const models::Participant& p : session.value<models::TogetherSession>().participants)
        if (p.online)
            out << p.user.id;
    return out;
}

} // namespace ombla

#include "moc_session_views.cpp"
