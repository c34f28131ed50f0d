#pragma once

// The three end-of-title games of a watch-together session: sealed
// predictions judged by the others, the sealed star rating with its reveal,
// and guess-the-year with the axis its reveal is drawn on.

#include "api/models/together_models.h"

namespace ombla::models {

enum class Verdict { right, partly, wrong };
// Compared exactly; the fallback is never used (see parseVerdict).
inline constexpr WireEnum<Verdict, 3> verdictWire{
    {{{Verdict::right, "right"}, {Verdict::partly, "partly"}, {Verdict::wrong, "wrong"}}},
    Verdict::right,
};
// None for anything but the three wire names.
std::optional<Verdict> parseVerdict(const Json& value);
inline QString wireName(Verdict v)
{
    return verdictWire.wire(v);
}
QString emoji(Verdict v);
QString caption(Verdict v);

// One person's judgement of a prediction.
struct VerdictBy
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(QString verdict READ verdictWire)
public:
    UserRef user;
    Verdict verdict = Verdict::right;

    QString verdictWire() const { return wireName(verdict); }
    bool operator==(const VerdictBy&) const = default;
};

struct Prediction
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(QVariant text READ qmlText)
    Q_PROPERTY(bool locked MEMBER locked)
    Q_PROPERTY(QVariant verdict READ qmlVerdict)
    Q_PROPERTY(QList<ombla::models::VerdictBy> verdicts MEMBER verdicts)
public:
    QString id;
    UserRef user;
    std::optional<QString> text;
    bool locked = false;
    // The group's verdict.
    std::optional<Verdict> verdict;
    QList<VerdictBy> verdicts;

    static Prediction fromJson(const Json& object);
    std::optional<Verdict> verdictBy(qint64 userId) const;

    QVariant qmlText() const { return qmlOptional(text); }
    QVariant qmlVerdict() const { return verdict ? QVariant(wireName(*verdict)) : QVariant(); }
    bool operator==(const Prediction&) const = default;
};

struct PredictionsView
{
    Q_GADGET
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(QList<ombla::models::Prediction> items MEMBER items)
    Q_PROPERTY(QVariant winner READ qmlWinner)
    Q_PROPERTY(bool revealed MEMBER revealed)
    Q_PROPERTY(QList<ombla::models::UserRef> leaders MEMBER leaders)
    Q_PROPERTY(bool allJudged READ allJudged)
    Q_PROPERTY(bool decided READ decided)
    Q_PROPERTY(QList<ombla::models::UserRef> leadersOrWinner READ leadersOrWinner)
public:
    std::optional<QString> sessionId;
    QList<Prediction> items;
    std::optional<UserRef> winner;
    // The server has revealed: it sent "winner" (even null) or a leader list.
    bool revealed = false;
    QList<UserRef> leaders;

    static PredictionsView fromJson(const Json& object);
    std::optional<Prediction> of(qint64 userId) const;
    bool allJudged() const;
    bool decided() const { return revealed && allJudged(); }
    QList<UserRef> leadersOrWinner() const;

    QVariant qmlSessionId() const { return qmlOptional(sessionId); }
    QVariant qmlWinner() const { return qmlOptional(winner); }
    bool operator==(const PredictionsView&) const = default;
};

// One person's sealed star rating in a session (not a title rating).
struct Rating
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(double stars MEMBER stars)
    Q_PROPERTY(QVariant note READ qmlNote)
public:
    UserRef user;
    double stars = 0;
    std::optional<QString> note;

    static Rating fromJson(const Json& object);
    QVariant qmlNote() const { return qmlOptional(note); }
    bool operator==(const Rating&) const = default;
};

// The "leaders" of both reveals: numbers truncated, objects by their "id";
// numeric strings and anything else skipped; empty for a non-list.
QList<qint64> readLeaderIds(const Json& value);

struct RatingReveal
{
    Q_GADGET
    Q_PROPERTY(QString sessionId MEMBER sessionId)
    Q_PROPERTY(QList<ombla::models::Rating> ratings MEMBER ratings)
    Q_PROPERTY(QList<qint64> leaders READ leaders)
    Q_PROPERTY(bool sameBrain READ sameBrain)
public:
    QString sessionId;
    QList<Rating> ratings;
    // The ids the server named as leaders; leaders() falls back to the
    // highest ratings when there are none.
    QList<qint64> serverLeaders;

    static RatingReveal fromJson(const Json& object);
    QList<qint64> leaders() const;
    // At least two ratings, all within half a star of each other.
    bool sameBrain() const;
    bool operator==(const RatingReveal&) const = default;
};

struct YearGuess
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(qint64 year MEMBER year)
    Q_PROPERTY(qint64 off MEMBER off)
public:
    UserRef user;
    qint64 year = 0;
    // Years missed by; without "off" the distance to the real year.
    qint64 off = 0;

    static YearGuess fromJson(const Json& object, qint64 realYear);
    bool operator==(const YearGuess&) const = default;
};

struct YearReveal
{
    Q_GADGET
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(QVariant title READ qmlTitle)
    Q_PROPERTY(qint64 year MEMBER year)
    Q_PROPERTY(QList<ombla::models::YearGuess> guesses MEMBER guesses)
    Q_PROPERTY(QVariant winner READ qmlWinner)
    Q_PROPERTY(QList<qint64> leaders READ leaders)
public:
    std::optional<QString> sessionId;
    std::optional<TitleCard> title;
    qint64 year = 0;
    QList<YearGuess> guesses;
    std::optional<UserRef> winner;
    QList<qint64> serverLeaders;

    static YearReveal fromJson(const Json& object);
    // The server's leaders, else the winner, else the closest guesses.
    QList<qint64> leaders() const;

    QVariant qmlSessionId() const { return qmlOptional(sessionId); }
    QVariant qmlTitle() const { return qmlOptional(title); }
    QVariant qmlWinner() const { return qmlOptional(winner); }
    bool operator==(const YearReveal&) const = default;
};

// The stretch of years a year reveal is drawn on.
struct YearLine
{
    Q_GADGET
    Q_PROPERTY(qint64 from MEMBER from)
    Q_PROPERTY(qint64 to MEMBER to)
public:
    qint64 from = 0;
    qint64 to = 1;

    // Two years of margin on each side, widened to at least ten years.
    static YearLine around(const QList<qint64>& years);
    // Where a year sits on the line, 0 to 1.
    Q_INVOKABLE double at(qint64 year) const;
    bool operator==(const YearLine&) const = default;
};

} // namespace ombla::models
