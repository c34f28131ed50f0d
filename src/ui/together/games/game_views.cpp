/*
 * Turns ratings, predictions and group members into the lines, orders and shapes the end-of-title
 * views show. The free functions work out their results from their arguments; GameLook unwraps the
 * QVariants that QML passes, calls those functions and wraps what they return. The two painted
 * items hold only a few settings: a setter given a new value emits its signal and calls update(),
 * and the next paint derives the drawing from the settings. ConfettiCanvas also caches its bits,
 * so setCount has to keep that cache in step with the count.
 */
#include "ui/together/games/game_views.h"

#include "core/seeded_random.h"
#include "registry/registry.h"
#include "services/group_scope_entry.h"

#include <QJSValue>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ombla {

using models::Prediction;
using models::PredictionsView;
using models::Rating;
using models::RatingReveal;
using models::UserRef;

// ---- confetti ----------------------------------------------------------------

QList<GameConfettiBit> confettiBits(int count)
{
    // All six are opaque ARGB values; the fade comes from the painter's opacity, not from these.
    static constexpr QRgb kColors[6] = {0xFFFFB53D, 0xFFFF4F9A, 0xFFFF5A36,
                                        0xFF6FF0D2, 0xFFFFFFFF, 0xFF5B6CFF};
    QList<GameConfettiBit> out;
    // A negative count reserves nothing and skips the loop, so the list comes back empty.
    out.reserve(std::max(0, count));
    for (int i = 0; i < count; ++i) {
        SeededRandom rng(std::uint64_t(i) * 7919u);
        GameConfettiBit b;
        // The fields are drawn from one sequence, so moving, adding or removing a draw changes
        // every field after it. Bit i does not depend on count: a larger count only adds bits at
        // the end.
        b.x0 = rng.nextDouble();
        b.vx = (rng.nextDouble() - 0.5) * 0.5;
        b.vy = -0.4 - rng.nextDouble() * 0.5;
        b.spin = (rng.nextDouble() - 0.5) * 18;
        b.size = rng.nextDouble() * 7 + 5;
        b.color = kColors[std::min<std::uint64_t>(5, rng.nextU64() % 6)];
        out.push_back(b);
    }
    return out;
}

double confettiOpacity(double t)
{
    if (t <= 0.75)
        return 1;
    // At t = 0.9 this is 1 - 0.15 / 0.25 = 0.4. The clamp keeps the result at 0 when t runs past
    // 1.
    return std::clamp(1 - (t - 0.75) / 0.25, 0.0, 1.0);
}

QPointF confettiPlace(const GameConfettiBit& bit, double t, double w, double h)
{
    // At t = 0 the bits sit at mid-height, between 0.35 and 0.65 of the width. The t² term pulls
    // them down again: with vy = -0.9 a bit peaks near t = 0.35 at about 0.34 of the height, and
    // by t = 1 it has fallen to 0.5 - 0.9 + 1.3 = 0.9.
    return {((bit.x0 - 0.5) * 0.3 + 0.5 + bit.vx * t) * w,
            (0.5 + bit.vy * t + 1.3 * t * t) * h};
}

ConfettiCanvas::ConfettiCanvas(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ConfettiCanvas::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    // Before the first paint there is nothing to rebuild, and paint makes the bits from the new
    // count. Once they exist they must be remade here, because paint only fills an empty list.
    if (!m_bits.isEmpty())
        m_bits = confettiBits(m_count);
    emit countChanged();
    update();
}

void ConfettiCanvas::setT(qreal t)
{
    if (t == m_t)
        return;
    m_t = t;
    emit tChanged();
    update();
}

void ConfettiCanvas::paint(QPainter* painter)
{
    if (m_bits.isEmpty())
        m_bits = confettiBits(m_count);
    const double a = confettiOpacity(m_t);
    // From t = 1 on the burst is invisible, so the loop over the bits is skipped.
    if (a <= 0)
        return;
    painter->setPen(Qt::NoPen);
    painter->setOpacity(a);
    for (const GameConfettiBit& b : m_bits) {
        // translate and rotate add to the painter's current transform. Without save and restore
        // each bit would be placed and turned relative to the one before it.
        painter->save();
        painter->translate(confettiPlace(b, m_t, width(), height()));
        painter->rotate(qRadiansToDegrees(b.spin * m_t));
        // The rectangle is centred on the origin, so the bit turns about its own middle; it is
        // half as high as it is wide.
        painter->fillRect(QRectF(-b.size / 2, -b.size / 4, b.size, b.size / 2), QColor::fromRgba(b.color));
        painter->restore();
    }
}

// ---- names ---------------------------------------------------------------------

QString leaderNames(const QList<UserRef>& people, std::optional<qint64> myId)
{
    QStringList names;
    // The optional is tested before its value is used, so without myId nobody becomes "You", not
    // even a person with id 0.
    for (const UserRef& u : people)
        names << (myId && u.id == *myId ? QStringLiteral("You") : u.name());
    return models::groupNames(names);
}

// ---- the rating reveal -----------------------------------------------------------

QList<Rating> ownRatingFirst(QList<Rating> ratings, qint64 myId)
{
    // The partition must be stable, as a plain one could shuffle the other ratings. If myId has
    // not rated, the order stays as it was. The list is a by-value parameter, so the caller's own
    // list is not reordered.
    std::stable_partition(ratings.begin(), ratings.end(),
                          [myId](const Rating& r) { return r.user.id == myId; });
    return ratings;
}

QString ratingGapLine(const QList<Rating>& ratings)
{
    // One rating has no gap to describe. This also guards the dereferences below, since
    // minmax_element on an empty list returns end iterators.
    if (ratings.size() < 2)
        return QStringLiteral("Thanks for rating ⭐");
    const auto [lo, hi] = std::minmax_element(
        ratings.begin(), ratings.end(), [](const Rating& a, const Rating& b) { return a.stars < b.stars; });
    // Ratings of 4.5 and 3 give 1.5 and the "Close-ish" line; 5 and 3 reach the limit of 2 and
    // count as opposite ends. With more than two people only the highest and the lowest matter.
    const double spread = hi->stars - lo->stars;
    if (spread >= 2)
        return QStringLiteral("Opposite ends of the couch 😅");
    return QStringLiteral("Close-ish: ") + QString::number(spread, 'f', 1) +
           QStringLiteral(" stars apart");
}

QList<BoardRow> ratingBoard(const RatingReveal& reveal)
{
    const QList<qint64> leaders = reveal.leaders();
    QList<BoardRow> out;
    // The leader mark comes from reveal.leaders() and not from rank 1, so the board marks the same
    // people that boardHeadline names.
    for (const auto& [rank, r] : models::rankBy(reveal.ratings, [](const Rating& x) { return x.stars; }))
        out.push_back({rank, r, leaders.contains(r.user.id)});
    return out;
}

QString boardHeadline(const RatingReveal& reveal, qint64 myId, const models::GroupWords& words)
{
    // A shared opinion takes precedence: the leaders are not looked at in that case.
    if (reveal.sameBrain())
        return words.sameBrain();
    // leaders() gives only ids, so the users are picked out of the ratings, and the names follow
    // the order of the ratings.
    const QList<qint64> ids = reveal.leaders();
    QList<UserRef> leaders;
    for (const Rating& r : reveal.ratings)
        if (ids.contains(r.user.id))
            leaders << r.user;
    if (leaders.isEmpty())
        return QStringLiteral("Thanks for rating ⭐");
    return leaderNames(leaders, myId) + QStringLiteral(" loved it most 👑");
}

QString ratingWaitingLine(const QList<UserRef>& people)
{
    if (people.isEmpty())
        return QStringLiteral("Waiting…");
    QStringList names;
    for (const UserRef& u : people)
        names << u.name();
    return QStringLiteral("Waiting for ") + models::groupNames(names) + QStringLiteral("…");
}

double countUpShown(double stars, double t)
{
    // The hold is 0.7 / 1.9, about 0.37 of the progress; the clamp keeps p at 0 until then. The
    // cubic makes the count start fast and slow down at the end. For 4.5 stars at t = 0.6, p is
    // about 0.37 and e about 0.75, so 3.36 is rounded to 3.5. At t = 1 the result is the stars
    // rounded to the nearest half.
    const double hold = 0.7 / 1.9;
    const double p = std::clamp((t - hold) / (1 - hold), 0.0, 1.0);
    const double e = 1 - std::pow(1 - p, 3);
    return std::round(stars * e * 2) / 2;
}

// ---- the predictions reveal --------------------------------------------------------

QList<Prediction> predictionLetters(const PredictionsView& view, qint64 myId)
{
    // A copy, because the view is const. The stable partition keeps the others in order, as in
    // ownRatingFirst.
    QList<Prediction> out = view.items;
    std::stable_partition(out.begin(), out.end(),
                          [myId](const Prediction& p) { return p.user.id == myId; });
    return out;
}

bool predictionsGroupGame(const PredictionsView& view)
{
    // Counts predictions: two or fewer are treated as a pair, three or more as a group. This
    // choice decides both where the winners come from and how the lines are worded.
    return view.items.size() > 2;
}

QSet<qint64> predictionWinners(const PredictionsView& view)
{
    QSet<qint64> out;
    // A group can have several winners, while a pair has view.winner or nobody. A pair without a
    // winner therefore gives an empty set.
    if (predictionsGroupGame(view)) {
        for (const UserRef& u : view.leadersOrWinner())
            out.insert(u.id);
    } else if (view.winner) {
        out.insert(view.winner->id);
    }
    return out;
}

namespace {
QString picksLine(const UserRef& who, qint64 myId)
{
    return (who.id == myId ? QStringLiteral("You pick") : who.name() + QStringLiteral(" picks")) +
           QStringLiteral(" the next movie 👑");
}
} // namespace

QString predictionsWinnerLine(const PredictionsView& view, qint64 myId)
{
    if (predictionsGroupGame(view)) {
        const QList<UserRef> list = view.leadersOrWinner();
        if (list.size() == 1)
            return picksLine(list.front(), myId);
        if (list.size() > 1)
            return leaderNames(list, myId) + QStringLiteral(" pick the next movie 👑");
    }
    // A group whose list was empty falls through to here and gets the tie line even if view.winner
    // is set. Past this test the game is a pair's and winner holds a value, so the dereference
    // below is valid.
    if (!view.winner || predictionsGroupGame(view))
        return QStringLiteral("It's a tie 🤝 you both pick next");
    return picksLine(*view.winner, myId);
}

QString ownLetterStatus(const Prediction& prediction, bool group)
{
    // An overall verdict replaces the waiting text. Until there is one, a group shows how many
    // single verdicts have come in, so three of them give "3 judged so far…".
    if (prediction.verdict) {
        const QString v = models::emoji(*prediction.verdict) + u' ' + models::caption(*prediction.verdict);
        return (group ? QStringLiteral("Everyone says: ") : QStringLiteral("They said: ")) + v;
    }
    if (!group)
        return QStringLiteral("Waiting for their verdict…");
    return QString::number(prediction.verdicts.size()) + QStringLiteral(" judged so far…");
}

QList<UserRef> gridJudges(const QList<Prediction>& letters)
{
    QList<UserRef> out;
    // Searches the judges already taken instead of using a set, which would lose the order of the
    // letters.
    for (const Prediction& p : letters)
        if (std::none_of(out.begin(), out.end(), [&](const UserRef& u) { return u.id == p.user.id; }))
            out << p.user;
    return out;
}

QString gridCell(const Prediction& prediction, qint64 judgeId)
{
    if (prediction.user.id == judgeId)
        return QStringLiteral("·");
    if (const auto v = prediction.verdictBy(judgeId))
        return models::emoji(*v);
    return QStringLiteral("…");
}

// ---- the envelope ------------------------------------------------------------------

QList<EnvelopePiece> envelopePieces(double o, EnvelopeLayer layer, double w)
{
    // Every measure derives from w, so the drawing scales as a whole: w = 200 gives h = 140 and r
    // = 12.
    const double h = 0.7 * w;
    const double r = 0.06 * w;
    // In the first half of the opening the flap is drawn last, over the front. From 0.5 on its
    // inner side shows, and it is drawn behind the front instead.
    const bool flapOpen = o >= 0.5;
    QPainterPath body;
    body.addRoundedRect(QRectF(0, 0, w, h), r, r);
    QPainterPath flap;
    flap.moveTo(0, 0);
    // The cosine swings the tip about the top edge. With h = 140 it is at y = 77 when closed, at 0
    // when half open, and at -77, above the edge, when fully open.
    flap.lineTo(w / 2, 0.55 * h * std::cos(M_PI * o));
    flap.lineTo(w, 0);
    flap.closeSubpath();

    QList<EnvelopePiece> out;
    // The back layer is the body plus the open flap. The full drawing puts a closed front over
    // these, while the front layer uses a notched pocket in its place and leaves the body out.
    if (layer != EnvelopeLayer::front) {
        out.push_back({QStringLiteral("body"), body, QColor(0xFFE2D1B6)});
        if (flapOpen)
            out.push_back({QStringLiteral("inside-flap"), flap, QColor(0xFFCDB690)});
        if (layer == EnvelopeLayer::back)
            return out;
        out.push_back({QStringLiteral("front"), body, QColor(0xFFF4E9D8)});
    } else {
        // The upper edge dips from 0.12 h at the sides to 0.46 h in the middle, so whatever lies
        // beneath shows through the notch. The bottom corners repeat the body's rounding: 0.94 * w
        // is w - r, because r is 0.06 * w.
        QPainterPath pocket;
        pocket.moveTo(0, 0.12 * h);
        pocket.lineTo(w / 2, 0.46 * h);
        pocket.lineTo(w, 0.12 * h);
        pocket.lineTo(w, h - r);
        pocket.quadTo(w, h, 0.94 * w, h);
        pocket.lineTo(r, h);
        pocket.quadTo(0, h, 0, h - r);
        pocket.closeSubpath();
        out.push_back({QStringLiteral("pocket"), pocket, QColor(0xFFF4E9D8)});
    }
    QPainterPath lower;
    lower.moveTo(0, h);
    lower.lineTo(w / 2, h / 2);
    lower.lineTo(w, h);
    lower.closeSubpath();
    out.push_back({QStringLiteral("lower-flap"), lower, QColor(0xFFE6D6BE)});
    // Must come after the lower flap: the closed tip at 0.55 h reaches past that flap's point at h
    // / 2 and has to cover it.
    if (!flapOpen)
        out.push_back({QStringLiteral("top-flap"), flap, QColor(0xFFD9C4A3)});
    // The seal fades with the first part of the opening: its alpha is 1 at o = 0, 0.5 at 0.15, and
    // the piece is left out from 0.3 on. It is added last so that it lies on top of both flaps.
    if (o < 0.3) {
        QPainterPath seal;
        seal.addEllipse(QPointF(w / 2, h / 2), 0.09 * w, 0.09 * w);
        QColor c(0xFFFF5A36);
        c.setAlphaF(float(1 - o / 0.3));
        out.push_back({QStringLiteral("seal"), seal, c});
    }
    return out;
}

EnvelopeDrawing::EnvelopeDrawing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void EnvelopeDrawing::setOpening(qreal o)
{
    if (o == m_opening)
        return;
    m_opening = o;
    emit changed();
    update();
}

QString EnvelopeDrawing::envelopeLayer() const
{
    switch (m_layer) {
    case EnvelopeLayer::back:
        return QStringLiteral("back");
    case EnvelopeLayer::front:
        return QStringLiteral("front");
    case EnvelopeLayer::all:
        break;
    }
    return QStringLiteral("all");
}

void EnvelopeDrawing::setEnvelopeLayer(const QString& layer)
{
    // Text other than "back" or "front" selects all, so the property then reads back as "all" and
    // not as what was written.
    const EnvelopeLayer next = layer == u"back"    ? EnvelopeLayer::back
                               : layer == u"front" ? EnvelopeLayer::front
                                                   : EnvelopeLayer::all;
    if (next == m_layer)
        return;
    m_layer = next;
    emit changed();
    update();
}

void EnvelopeDrawing::paint(QPainter* painter)
{
    painter->setPen(Qt::NoPen);
    // The pieces are rebuilt on each paint and must be filled in list order, since later ones
    // cover earlier ones. Only the width is used; the item's height has no effect on the shapes.
    for (const EnvelopePiece& p : envelopePieces(m_opening, m_layer, width()))
        painter->fillPath(p.path, p.color);
}

// ---- the group's words -------------------------------------------------------------

QString GamePeople::familyKey() const
{
    // Two people give a key such as "7:A\n9:B". Names and order are part of it, so a renamed
    // person or another order makes a different key.
    QStringList parts;
    for (const models::GroupPerson& p : people)
        parts << QString::number(p.id) + u':' + p.name;
    return parts.join(u'\n');
}

const reg::ValueFamily<models::GroupWords, GamePeople>
    gamePeopleWordsProvider("gamePeopleWordsProvider", [](reg::Ref& ref, const GamePeople& arg) {
        return wordsForPeople(ref, arg.people);
    });

// ---- for QML -------------------------------------------------------------------

namespace {

QVariant plainArg(const QVariant& v)
{
    // canConvert alone would also accept types that can merely be turned into a QJSValue. The
    // exact type test leaves those as they are and unwraps only real script values.
    return v.canConvert<QJSValue>() && v.metaType() == QMetaType::fromType<QJSValue>()
               ? v.value<QJSValue>().toVariant()
               : v;
}

UserRef userOf(const QVariant& v)
{
    if (v.canConvert<UserRef>() && v.metaType() == QMetaType::fromType<UserRef>())
        return v.value<UserRef>();
    const QVariantMap m = plainArg(v).toMap();
    UserRef u;
    u.id = m.value(QStringLiteral("id")).toLongLong();
    // "name" is used only when the "displayName" key is absent, which lets the {id, name} objects
    // of wordsFor through. A value that is no map ends up with id 0 and an empty name.
    u.displayName = m.value(QStringLiteral("displayName"), m.value(QStringLiteral("name"))).toString();
    return u;
}

QList<UserRef> usersOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QList<UserRef>>())
        return v.value<QList<UserRef>>();
    QList<UserRef> out;
    for (const QVariant& e : plainArg(v).toList())
        out << userOf(e);
    return out;
}

// A value of another type, such as undefined, gives a default T instead of an error, so GameLook's
// methods still return something when QML has no data to pass.
template <typename T> T gadgetOf(const QVariant& v)
{
    const QVariant p = plainArg(v);
    return p.metaType() == QMetaType::fromType<T>() ? p.value<T>() : T{};
}

QList<Prediction> predictionsOf(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QList<Prediction>>())
        return v.value<QList<Prediction>>();
    QList<Prediction> out;
    // An element of the wrong type becomes a default Prediction and is not dropped.
    for (const QVariant& e : plainArg(v).toList())
        out << gadgetOf<Prediction>(e);
    return out;
}

std::optional<models::Verdict> verdictOf(const QString& wire)
{
    return models::parseVerdict(Json(wire.toStdString()));
}

} // namespace

QString GameLook::leaderNames(const QVariant& people, const QVariant& myId) const
{
    const QVariant id = plainArg(myId);
    // undefined arrives as an invalid variant and null as a null one; without both tests
    // toLongLong would turn them into id 0. The ombla:: prefix is needed because this method hides
    // the free function of the same name.
    return ombla::leaderNames(usersOf(people), id.isValid() && !id.isNull()
                                                   ? std::optional<qint64>(id.toLongLong())
                                                   : std::nullopt);
}

QString GameLook::waitingLine(const QVariant& people) const
{
    return ratingWaitingLine(usersOf(people));
}

QVariantList GameLook::ratingsOwnFirst(const QVariant& reveal, qint64 myId) const
{
    QVariantList out;
    for (const Rating& r : ownRatingFirst(gadgetOf<RatingReveal>(reveal).ratings, myId))
        out << QVariant::fromValue(r);
    return out;
}

QString GameLook::gapLine(const QVariant& reveal) const
{
    return ratingGapLine(gadgetOf<RatingReveal>(reveal).ratings);
}

QVariantList GameLook::board(const QVariant& reveal) const
{
    QVariantList out;
    for (const BoardRow& row : ratingBoard(gadgetOf<RatingReveal>(reveal)))
        out << QVariantMap{{QStringLiteral("rank"), row.rank},
                           {QStringLiteral("rating"), QVariant::fromValue(row.rating)},
                           {QStringLiteral("leader"), row.leader}};
    return out;
}

QString GameLook::boardHeadline(const QVariant& reveal, qint64 myId, const QVariant& words) const
{
    // words should be what wordsFor returned. Another type becomes a default GroupWords, which
    // matters only when the reveal is a same-brain one.
    return ombla::boardHeadline(gadgetOf<RatingReveal>(reveal), myId,
                                gadgetOf<models::GroupWords>(words));
}

QVariant GameLook::wordsFor(const QVariant& people) const
{
    QList<models::GroupPerson> group;
    for (const UserRef& u : usersOf(people))
        group.push_back({u.id, u.name()});
    // With no current registry the words are built from the people alone, with lookups that answer
    // nullopt and false for every id.
    auto* r = reg::Registry::current();
    if (!r)
        return QVariant::fromValue(
            models::groupWordsFor(group, [](qint64) { return std::nullopt; }, false,
                                  [](qint64) { return false; }));
    return QVariant::fromValue(r->read(gamePeopleWordsProvider(GamePeople{group})));
}

QVariantList GameLook::letters(const QVariant& view, qint64 myId) const
{
    QVariantList out;
    for (const Prediction& p : predictionLetters(gadgetOf<PredictionsView>(view), myId))
        out << QVariant::fromValue(p);
    return out;
}

bool GameLook::groupGame(const QVariant& view) const
{
    return predictionsGroupGame(gadgetOf<PredictionsView>(view));
}

QVariantList GameLook::winners(const QVariant& view) const
{
    QVariantList out;
    // The ids come out in the set's unspecified order, so the list is good for membership tests
    // but says nothing about rank.
    for (qint64 id : predictionWinners(gadgetOf<PredictionsView>(view)))
        out << id;
    return out;
}

QString GameLook::winnerLine(const QVariant& view, qint64 myId) const
{
    return predictionsWinnerLine(gadgetOf<PredictionsView>(view), myId);
}

QString GameLook::ownStatus(const QVariant& prediction, bool group) const
{
    return ownLetterStatus(gadgetOf<Prediction>(prediction), group);
}

QVariantList GameLook::judges(const QVariant& letters) const
{
    QVariantList out;
    for (const UserRef& u : gridJudges(predictionsOf(letters)))
        out << QVariant::fromValue(u);
    return out;
}

QString GameLook::cell(const QVariant& prediction, qint64 judgeId) const
{
    return gridCell(gadgetOf<Prediction>(prediction), judgeId);
}

QString GameLook::selectedVerdict(const QVariant& prediction, qint64 myId, bool group) const
{
    const Prediction p = gadgetOf<Prediction>(prediction);
    const auto v = group ? p.verdictBy(myId) : p.verdict;
    // No verdict gives an empty string, so no button matches it.
    return v ? models::wireName(*v) : QString();
}

QString GameLook::verdictEmoji(const QString& wire) const
{
    // Text that does not parse as a verdict gives an empty string here and in verdictLabel.
    const auto v = verdictOf(wire);
    return v ? models::emoji(*v) : QString();
}

QString GameLook::verdictLabel(const QString& wire) const
{
    const auto v = verdictOf(wire);
    return v ? models::caption(*v) : QString();
}

} // namespace ombla

#include "moc_game_views.cpp"
