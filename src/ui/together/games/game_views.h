#pragma once

// The rules of the end-of-title game views that do not need a screen: the
// confetti's bits, the leaders' line of names, the rating reveal's order,
// board and lines, the predictions' letters, winners and verdict grid, and
// the drawn envelope's pieces. GameLook hands them to QML; ConfettiCanvas and
// EnvelopeDrawing paint with them.

#include "api/models/game_models.h"
#include "api/models/group_words.h"
#include "registry/registry.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QQuickPaintedItem>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// ---- confetti ----------------------------------------------------------------

struct GameConfettiBit
{
    double x0 = 0;   // [0, 1) across the band it starts in
    double vx = 0;   // sideways, -0.25 .. 0.25 of the width per unit of t
    double vy = 0;   // upwards, -0.9 .. -0.4 of the height per unit of t
    double spin = 0; // radians over the whole burst
    double size = 0; // 5 .. 12 logical pixels
    QRgb color = 0;
    bool operator==(const GameConfettiBit&) const = default;
};

// Bit i drawn from a generator seeded with i * 7919, so every burst is the same.
QList<GameConfettiBit> confettiBits(int count);
// Fully there until t = 0.75, then fading out to nothing at 1.
double confettiOpacity(double t);
// Where a bit is at progress t in an area of w by h: its centre and turn.
QPointF confettiPlace(const GameConfettiBit& bit, double t, double w, double h);

// A one-shot burst over its parent's area; `t` runs 0 to 1 from QML.
class ConfettiCanvas : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(qreal t READ t WRITE setT NOTIFY tChanged)
public:
    explicit ConfettiCanvas(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    int count() const { return m_count; }
    void setCount(int count);
    qreal t() const { return m_t; }
    void setT(qreal t);

Q_SIGNALS:
    void countChanged();
    void tChanged();

private:
    int m_count = 90;
    qreal m_t = 0;
    // Made once, on the first paint, and reused for every frame.
    QList<GameConfettiBit> m_bits;
};

// ---- names ---------------------------------------------------------------------

// "You" for myId, else the name or "Someone", joined by groupNames.
QString leaderNames(const QList<models::UserRef>& people, std::optional<qint64> myId);

// ---- the rating reveal -----------------------------------------------------------

// The user's own rating first, the others in the server's order.
QList<models::Rating> ownRatingFirst(QList<models::Rating> ratings, qint64 myId);
// "Thanks for rating ⭐", "Opposite ends of the couch 😅" or "Close-ish: 1.5 stars apart".
QString ratingGapLine(const QList<models::Rating>& ratings);

struct BoardRow
{
    int rank = 0;
    models::Rating rating;
    bool leader = false;
};
// Highest stars first, equal stars sharing the rank of the first of them.
QList<BoardRow> ratingBoard(const models::RatingReveal& reveal);
QString boardHeadline(const models::RatingReveal& reveal, qint64 myId,
                      const models::GroupWords& words);
// The waiting face's line for the other people.
QString ratingWaitingLine(const QList<models::UserRef>& people);
// What the counting stars show at progress t of their 1900 ms: nothing
// for the first 700 ms, then up to the stars in half steps.
double countUpShown(double stars, double t);

// ---- the predictions reveal --------------------------------------------------------

// The user's own prediction first, the others in the view's order.
QList<models::Prediction> predictionLetters(const models::PredictionsView& view, qint64 myId);
bool predictionsGroupGame(const models::PredictionsView& view);
QSet<qint64> predictionWinners(const models::PredictionsView& view);
QString predictionsWinnerLine(const models::PredictionsView& view, qint64 myId);
// Under the user's own letter.
QString ownLetterStatus(const models::Prediction& prediction, bool group);
// The grid's judges: each author once, in the letters' order.
QList<models::UserRef> gridJudges(const QList<models::Prediction>& letters);
// "·" for the judge's own, the emoji of their verdict, else "…".
QString gridCell(const models::Prediction& prediction, qint64 judgeId);

// ---- the envelope ------------------------------------------------------------------

enum class EnvelopeLayer { all, back, front };

struct EnvelopePiece
{
    QString name; // "body", "inside-flap", "front", "pocket", "lower-flap", "top-flap", "seal"
    QPainterPath path;
    QColor color;
    bool operator==(const EnvelopePiece& o) const
    {
        return name == o.name && path == o.path && color == o.color;
    }
};
// The pieces of one layer at opening o for width w, in painting order.
QList<EnvelopePiece> envelopePieces(double o, EnvelopeLayer layer, double w);

class EnvelopeDrawing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal opening READ opening WRITE setOpening NOTIFY changed)
    // "all", "back" or "front" (Item already has a "layer").
    Q_PROPERTY(QString envelopeLayer READ envelopeLayer WRITE setEnvelopeLayer NOTIFY changed)
public:
    explicit EnvelopeDrawing(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal opening() const { return m_opening; }
    void setOpening(qreal o);
    QString envelopeLayer() const;
    void setEnvelopeLayer(const QString& layer);

Q_SIGNALS:
    void changed();

private:
    qreal m_opening = 0;
    EnvelopeLayer m_layer = EnvelopeLayer::all;
};

// ---- the group's words -------------------------------------------------------------

// The other people of a game, as the key of their group words.
struct GamePeople
{
    QList<models::GroupPerson> people;
    QString familyKey() const;
    bool operator==(const GamePeople&) const = default;
};
// The words for the user and these people (labels and partner marks from the
// connections), as the rating reveal's same-brain line needs them.
extern const reg::ValueFamily<models::GroupWords, GamePeople> gamePeopleWordsProvider;

// ---- for QML -------------------------------------------------------------------

class GameLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // people: a list of UserRef (or of objects with id and displayName); myId
    // undefined or null for nobody.
    Q_INVOKABLE QString leaderNames(const QVariant& people, const QVariant& myId) const;
    Q_INVOKABLE QString waitingLine(const QVariant& people) const;
    Q_INVOKABLE QVariantList ratingsOwnFirst(const QVariant& reveal, qint64 myId) const;
    Q_INVOKABLE QString gapLine(const QVariant& reveal) const;
    // [{rank, rating, leader}]
    Q_INVOKABLE QVariantList board(const QVariant& reveal) const;
    Q_INVOKABLE QString boardHeadline(const QVariant& reveal, qint64 myId,
                                      const QVariant& words) const;
    Q_INVOKABLE double countUp(double stars, double t) const { return countUpShown(stars, t); }
    // The group words for the other people: [{id, name}].
    Q_INVOKABLE QVariant wordsFor(const QVariant& people) const;

    Q_INVOKABLE QVariantList letters(const QVariant& view, qint64 myId) const;
    Q_INVOKABLE bool groupGame(const QVariant& view) const;
    Q_INVOKABLE QVariantList winners(const QVariant& view) const;
    Q_INVOKABLE QString winnerLine(const QVariant& view, qint64 myId) const;
    Q_INVOKABLE QString ownStatus(const QVariant& prediction, bool group) const;
    Q_INVOKABLE QVariantList judges(const QVariant& letters) const;
    Q_INVOKABLE QString cell(const QVariant& prediction, qint64 judgeId) const;
    // The verdict the buttons mark: mine in a group game, else the overall one.
    Q_INVOKABLE QString selectedVerdict(const QVariant& prediction, qint64 myId, bool group) const;
    Q_INVOKABLE QString verdictEmoji(const QString& wire) const;
    Q_INVOKABLE QString verdictLabel(const QString& wire) const;
};

} // namespace ombla
