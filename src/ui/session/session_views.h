#pragma once

// The arithmetic of the views a session lays over the video: the easing
// curves (the same ones the views' own animations use), the countdown's
// face, the stages and places of the start intro, the words of votes,
// requests and cards, and the intermission's ring and clock. The views
// read them through `SessionViews`, so what a test checks here is what the
// screen draws.

#include "api/models/circle_models.h"
#include "api/models/title_models.h"
#include "api/models/together_models.h"
#include "core/easing.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace ombla {

// The share of [from, to] that p has passed, clamped to 0..1.
double intervalOf(double p, double from, double to);

// The countdown at msLeft before its target.
struct CountdownFace
{
    // 1..9; from 4 on the view shows a heart instead of the number.
    int n = 1;
    // The current second's progress, 0 at its start.
    double b = 1;
    double scale = 1;
    double blink = 1;
    bool done = true;
    bool operator==(const CountdownFace&) const = default;
};
CountdownFace countdownFaceAt(qint64 msLeft);

// The stages of the start intro at progress p (0..1).
struct IntroStages
{
    double s1 = 0; // wordmark
    double s2 = 0; // people arrive
    double s3 = 0; // names line
    double s4 = 0; // heart or popcorn
    double s5 = 0; // title and backdrop
    double s6 = 0; // the whole fades out
    double beat = 1;
    bool operator==(const IntroStages&) const = default;
};
IntroStages introStagesAt(double p);

// The place of person i of n (at most six) in the intro's arch, as an
// offset from the band's centre, with the person's entry value.
struct ArcPlace
{
    double x = 0;
    double y = 0;
    double e = 0;
};
ArcPlace introArcPlace(int i, int n, double appear, double width);
// The band's width: 1200 when the space is unbounded or unknown.
double introBandWidth(double available);
// The distance of each of one or two people from the band's centre.
double introPairOffset(double width, double s2);
// "Ana", "Ana & Ben", "Ana, Ben & Cy", "Ana, Ben, Cy & 2 more".
QString introNamesOf(const QStringList& names);

// "Ana wants to pause · 1/2 ✓", "You want …" for the proposer.
QString voteLine(const models::ControlVote& vote, std::optional<qint64> myId);
bool voteCanAnswer(const models::ControlVote& vote, std::optional<qint64> myId);
// " · passed ✓", " · not this time", " · Vote:" or nothing.
QString voteSuffix(const models::ControlVote& vote, std::optional<qint64> myId);

// The prompt's sentence of a request from someone else.
QString requestText(const models::SessionRequest& request);
// The time bar: what is left of the request, at most 8 s.
constexpr qint64 kRequestBarMs = 8000;
qint64 requestBarLeftMs(qint64 expiresMs, qint64 nowMs);

// The intermission's ring (full at the card's first build, empty at the
// end) and its m:ss clock.
struct BreakFace
{
    double fraction = 0;
    QString clock;
    bool operator==(const BreakFace&) const = default;
};
BreakFace breakFaceAt(qint64 untilMs, qint64 startMs, qint64 nowMs);

// "S01E03 · Pilot" from episode 1 on, else the name alone.
QString upNextLine(const models::EpisodeLite& episode);
QString seasonEndLine(const QString& titleName, const QString& withNames);
QString pausedLine(const models::UserRef& user, bool catchingUp);
// "Watching together" for nobody, else "With " and the names by " & ".
QString pillLine(const QList<models::UserRef>& people);
// The people of others who sit on none of the couches.
QList<models::UserRef> looseOf(const QList<models::UserRef>& others,
                               const QList<models::CouchSeat>& couches);

class SessionViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit SessionViews(QObject* parent = nullptr) : QObject(parent) {}

    // The app's estimate of the server clock, in milliseconds.
    Q_INVOKABLE double serverNow() const;
    Q_INVOKABLE double ease(const QString& curve, double t) const;
    Q_INVOKABLE QVariantMap countdown(double msLeft) const;
    // The start sequence's frame: phase ("waiting", "intro", "countdown",
    // "done"), the intro's progress t and the countdown's number n.
    Q_INVOKABLE QVariantMap startFrame(double msLeft, bool introOn) const;
    Q_INVOKABLE QVariantMap introStages(double p) const;
    Q_INVOKABLE QVariantMap arcPlace(int i, int n, double appear, double width) const;
    Q_INVOKABLE double bandWidth(double available) const { return introBandWidth(available); }
    Q_INVOKABLE double pairOffset(double width, double s2) const
    {
        return introPairOffset(width, s2);
    }
    Q_INVOKABLE QString namesOf(const QStringList& names) const { return introNamesOf(names); }
    // The countdown's colours for a theme id ("" for none).
    Q_INVOKABLE QVariantMap countdownLook(const QString& themeId) const;

    Q_INVOKABLE QString voteLine(const QVariant& vote, const QVariant& myId) const;
    Q_INVOKABLE bool canVote(const QVariant& vote, const QVariant& myId) const;
    Q_INVOKABLE QString voteSuffix(const QVariant& vote, const QVariant& myId) const;

    Q_INVOKABLE QString requestText(const QVariant& request) const;
    Q_INVOKABLE double requestBarLeft(double expiresMs, double nowMs) const
    {
        return double(requestBarLeftMs(qint64(expiresMs), qint64(nowMs)));
    }

    Q_INVOKABLE QVariantMap breakFace(double untilMs, double startMs, double nowMs) const;

    Q_INVOKABLE QString upNextLine(const QVariant& episode) const;
    Q_INVOKABLE QString seasonEndLine(const QString& titleName, const QString& withNames) const
    {
        return ombla::seasonEndLine(titleName, withNames);
    }
    Q_INVOKABLE QString pausedLine(const QVariant& user, bool catchingUp) const;
    Q_INVOKABLE QString pillLine(const QVariantList& people) const;
    Q_INVOKABLE QVariantList looseOf(const QVariantList& others, const QVariantList& couches) const;

    // What the player hands the start sequence and the pill, from the
    // session it holds.
    // The user's choice to play the intro before a shared start.
    Q_INVOKABLE bool introOn() const;
    // The host first, then every other joined participant.
    Q_INVOKABLE QVariantList startPeople(const QVariant& session) const;
    // One name per person ("Someone" for an empty one).
    Q_INVOKABLE QStringList namesFor(const QVariantList& people) const;
    // The session's name + " · with " + the others' names.
    Q_INVOKABLE QString startSubtitle(const QVariant& session, const QVariant& myId) const;
    // The joined participants, the user included, in the session's order.
    Q_INVOKABLE QVariantList joinedPeople(const QVariant& session) const;
    // The names as one line ("Ana, Ben & Cy").
    Q_INVOKABLE QString namesLine(const QVariantList& people) const;
    // The titles downloaded on this computer, films first, each by name,
    // without the one given (the title playing now).
    Q_INVOKABLE QVariantList downloadedTitles(double excludeTitleId) const;
    // What a switch proposal carries of a picked card: titleId, name, poster.
    Q_INVOKABLE QVariantMap switchChoiceFromCard(const QVariant& card) const;
    // The participants whose online flag is set.
    Q_INVOKABLE QVariantList onlineIds(const QVariant& session) const;
};

} // namespace ombla
