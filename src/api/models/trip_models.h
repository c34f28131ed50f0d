/*
 * Holds the value types for trips, the boxes they travel on and the suggestions for filling them,
 * in a form QML can read. Each struct is a Q_GADGET filled by its static fromJson and compared
 * field by field, so it can be copied freely and checked for change with ==. Trip gathers the
 * smaller structs and derives its party, nights and family picks from them. Optional fields reach
 * QML through qml... getters that wrap them in a QVariant. Many fallback values stand both here as
 * member defaults and in the fromJson bodies, so the two places have to change together.
 */
#pragma once

// Trips (people taking a travel box away with the titles each packs onto
// it), the box's storage meter and packing progress, packing suggestions,
// the administrator's paired boxes and a box's answer to a first contact.
// None of these carries a credential.

#include "api/models/together_models.h"

namespace ombla::models {

// Where a trip stands, kept as an enum in C++ and handed to QML as its wire text through
// stateWire().
enum class TripState { planning, packing, away, home, done };
// The 5 is the number of rows: a new state needs a row of its own and a higher count, or there is
// no text listed for it. The planning after the rows matches the default state of Trip and
// PairedBoxTrip.
inline constexpr WireEnum<TripState, 5> tripStateWire{
    {{{TripState::planning, "planning"},
      {TripState::packing, "packing"},
      {TripState::away, "away"},
      {TripState::home, "home"},
      {TripState::done, "done"}}},
    TripState::planning,
};
inline TripState parseTripState(const Json& v)
{
    return tripStateWire.parse(v);
}
inline QString wireName(TripState s)
{
    return tripStateWire.wire(s);
}

// A calendar day: local midnight of the date a date-time text names, or of
// 1 January 2000 when the value does not read as one.
QDateTime readTripDay(const Json& v);

// The signed-in person's own standing in a trip, apart from the list of members. The status stays
// text, so a word this code does not know is kept as it came.
struct TripMe
{
    Q_GADGET
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(bool organizer MEMBER organizer)
    Q_PROPERTY(bool canEdit MEMBER canEdit)
    Q_PROPERTY(bool invited READ invited)
public:
    QString status;
    bool organizer = false;
    bool canEdit = false;

    static TripMe fromJson(const Json& object);
    // Exact and case-sensitive: "Invited" or an empty status gives false.
    bool invited() const { return status == u"invited"; }
    bool operator==(const TripMe&) const = default;
};

// One person on a trip with their storage share and use. Trip::party() picks out those whose
// status is exactly "accepted", so the default "invited" keeps a member without a status out of
// the party.
struct TripMember
{
    Q_GADGET
    Q_PROPERTY(ombla::models::UserRef user MEMBER user)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(qint64 quotaBytes MEMBER quotaBytes)
    Q_PROPERTY(bool customQuota MEMBER customQuota)
    Q_PROPERTY(qint64 usedBytes MEMBER usedBytes)
    Q_PROPERTY(qint64 picks MEMBER picks)
public:
    UserRef user;
    QString status = QStringLiteral("invited");
    qint64 quotaBytes = 0;
    bool customQuota = false;
    qint64 usedBytes = 0;
    qint64 picks = 0;

    static TripMember fromJson(const Json& object);
    bool operator==(const TripMember&) const = default;
};

// One title, or one episode of it, chosen for the box. The owner decides whether Trip::picksOf or
// Trip::familyPicks returns it, and no item can appear in both.
struct TripItem
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QVariant ownerId READ qmlOwnerId)
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(bool onBox MEMBER onBox)
public:
    qint64 id = 0;
    // None marks a family pick.
    std::optional<qint64> ownerId;
    TitleCard title;
    // None when the item names no episode; title is filled in either case.
    std::optional<EpisodeLite> episode;
    qint64 size = 0;
    bool onBox = false;

    static TripItem fromJson(const Json& object);
    QVariant qmlOwnerId() const { return qmlOptional(ownerId); }
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    bool operator==(const TripItem&) const = default;
};

// Storage figures as the server sent them, in bytes. Only leftBytes is worked out here; the rest
// are not checked against each other, so their sums need not agree.
struct TripMeter
{
    Q_GADGET
    Q_PROPERTY(bool known MEMBER known)
    Q_PROPERTY(qint64 capacityBytes MEMBER capacityBytes)
    Q_PROPERTY(qint64 reserveBytes MEMBER reserveBytes)
    Q_PROPERTY(qint64 freeBytes MEMBER freeBytes)
    Q_PROPERTY(qint64 usedBytes MEMBER usedBytes)
    Q_PROPERTY(qint64 familyQuotaBytes MEMBER familyQuotaBytes)
    Q_PROPERTY(qint64 familyUsedBytes MEMBER familyUsedBytes)
    Q_PROPERTY(qint64 avgTitleBytes MEMBER avgTitleBytes)
    Q_PROPERTY(qint64 leftBytes READ leftBytes)
public:
    // False by default, which lets a reader tell a meter that was never reported from one whose
    // figures really are 0. leftBytes() does not look at it.
    bool known = false;
    qint64 capacityBytes = 0;
    qint64 reserveBytes = 0;
    qint64 freeBytes = 0;
    qint64 usedBytes = 0;
    qint64 familyQuotaBytes = 0;
    qint64 familyUsedBytes = 0;
    qint64 avgTitleBytes = 0;

    static TripMeter fromJson(const Json& object);
    // Capacity minus use, within 0..capacity.
    qint64 leftBytes() const;
    bool operator==(const TripMeter&) const = default;
};

// Progress of copying files onto a box. It is read from two places: the "pack" object of a trip,
// and the status object of a paired box through PairedBox::pack(). A renamed key therefore affects
// both.
struct TripPack
{
    Q_GADGET
    Q_PROPERTY(QString state MEMBER state)
    Q_PROPERTY(qint64 filesDone MEMBER filesDone)
    Q_PROPERTY(qint64 filesTotal MEMBER filesTotal)
    Q_PROPERTY(qint64 bytesDone MEMBER bytesDone)
    Q_PROPERTY(qint64 bytesTotal MEMBER bytesTotal)
    Q_PROPERTY(QVariant etaS READ qmlEtaS)
    Q_PROPERTY(qint64 errors MEMBER errors)
    Q_PROPERTY(QVariant statusAt READ qmlStatusAt)
    Q_PROPERTY(double fraction READ fraction)
public:
    QString state;
    qint64 filesDone = 0;
    qint64 filesTotal = 0;
    qint64 bytesDone = 0;
    qint64 bytesTotal = 0;
    // None means no estimate was given, which differs from an estimate of 0.
    std::optional<qint64> etaS;
    // How many errors the box listed.
    qint64 errors = 0;
    std::optional<QDateTime> statusAt;

    static TripPack fromJson(const Json& object);
    // Bytes done over bytes total within 0..1; 0 without a total.
    double fraction() const;
    QVariant qmlEtaS() const { return qmlOptional(etaS); }
    QVariant qmlStatusAt() const { return qmlOptional(statusAt); }
    bool operator==(const TripPack&) const = default;
};

struct TripSummary
{
    Q_GADGET
    Q_PROPERTY(qint64 movies MEMBER movies)
    Q_PROPERTY(qint64 episodes MEMBER episodes)
    Q_PROPERTY(qint64 nightsTogether MEMBER nightsTogether)
    Q_PROPERTY(bool synced MEMBER synced)
public:
    qint64 movies = 0;
    qint64 episodes = 0;
    qint64 nightsTogether = 0;
    bool synced = false;

    static TripSummary fromJson(const Json& object);
    bool operator==(const TripSummary&) const = default;
};

// Two renderings of a box's fingerprint, emoji and code. Both are taken as sent; nothing here
// derives one from the other or from a key.
struct BoxFingerprint
{
    Q_GADGET
    Q_PROPERTY(QString emoji MEMBER emoji)
    Q_PROPERTY(QString code MEMBER code)
public:
    QString emoji;
    QString code;

    static BoxFingerprint fromJson(const Json& object);
    bool operator==(const BoxFingerprint&) const = default;
};

// The box attached to a trip. Its address list and key text are carried along for others to use;
// this type opens no connection itself.
struct TripBox
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool online MEMBER online)
    Q_PROPERTY(QString tlsSpki MEMBER tlsSpki)
    Q_PROPERTY(QStringList addrs MEMBER addrs)
    Q_PROPERTY(ombla::models::BoxFingerprint fingerprint MEMBER fingerprint)
    Q_PROPERTY(QVariant lastSeen READ qmlLastSeen)
public:
    qint64 id = 0;
    QString name = QStringLiteral("Travel Box");
    bool online = false;
    QString tlsSpki;
    QStringList addrs;
    BoxFingerprint fingerprint;
    // None when no time could be read, so a box without one is not shown with a made-up date.
    std::optional<QDateTime> lastSeen;

    static TripBox fromJson(const Json& object);
    QVariant qmlLastSeen() const { return qmlOptional(lastSeen); }
    bool operator==(const TripBox&) const = default;
};

// A whole trip as the server describes it, with people, picks, box, meter and packing progress in
// one value. Lists keep the order they are stored in, and the derived lists are new copies, so
// changing one does not change the trip.
struct Trip
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QDateTime startsOn MEMBER startsOn)
    Q_PROPERTY(QDateTime endsOn MEMBER endsOn)
    Q_PROPERTY(QString state READ stateWire)
    Q_PROPERTY(ombla::models::UserRef organizer MEMBER organizer)
    Q_PROPERTY(qint64 familyPct MEMBER familyPct)
    Q_PROPERTY(bool standingPicks MEMBER standingPicks)
    Q_PROPERTY(QVariant box READ qmlBox)
    Q_PROPERTY(ombla::models::TripMe me MEMBER me)
    Q_PROPERTY(QList<ombla::models::TripMember> members MEMBER members)
    Q_PROPERTY(QList<ombla::models::TripItem> items MEMBER items)
    Q_PROPERTY(ombla::models::TripMeter meter MEMBER meter)
    Q_PROPERTY(ombla::models::TripPack pack MEMBER pack)
    Q_PROPERTY(QVariant kept READ qmlKept)
    Q_PROPERTY(QVariant summary READ qmlSummary)
    Q_PROPERTY(QList<ombla::models::TripMember> party READ party)
    Q_PROPERTY(qint64 nights READ nights)
    Q_PROPERTY(QList<ombla::models::TripItem> familyPicks READ familyPicks)
public:
    qint64 id = 0;
    QString name = QStringLiteral("Trip");
    // Null JSON names no day, so a default trip starts and ends on 1 January 2000 and nights()
    // gives 0. This is the same value fromJson uses for an unreadable date, and it is why
    // readTripDay is declared above this struct.
    QDateTime startsOn = readTripDay(Json());
    QDateTime endsOn = readTripDay(Json());
    TripState state = TripState::planning;
    UserRef organizer;
    // Half by default, so a trip that leaves the share out reads as 50 and not as 0.
    qint64 familyPct = 50;
    bool standingPicks = false;
    // None while no box is attached to the trip.
    std::optional<TripBox> box;
    TripMe me;
    QList<TripMember> members;
    QList<TripItem> items;
    TripMeter meter;
    TripPack pack;
    // None when the server did not say; false is a definite answer.
    std::optional<bool> kept;
    std::optional<TripSummary> summary;

    static Trip fromJson(const Json& object);

    // The members who accepted, in order.
    QList<TripMember> party() const;
    // Calendar days from the first day to the last, so a clock change in
    // between does not cost a night.
    qint64 nights() const;
    // Takes an argument and so cannot be a property; Q_INVOKABLE is what lets QML call it. The id
    // is the owner's user id, not an item id.
    Q_INVOKABLE QList<ombla::models::TripItem> picksOf(qint64 userId) const;
    QList<TripItem> familyPicks() const;

    QString stateWire() const { return wireName(state); }
    QVariant qmlBox() const { return qmlOptional(box); }
    QVariant qmlKept() const { return qmlOptional(kept); }
    QVariant qmlSummary() const { return qmlOptional(summary); }
    // Goes down into the nested structs and lists, so a changed byte count, a new lastSeen on the
    // box or members in another order make two trips unequal.
    bool operator==(const Trip&) const = default;
};

// The object elements of "items" of the trips list, each read as a trip.
QList<Trip> parseTrips(const Json& answer);

// What a box says about itself when first reached, before any pairing. The values are its own
// statements and are stored as they come.
struct BoxHello
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString boxPubkey MEMBER boxPubkey)
    Q_PROPERTY(QString tlsSpki MEMBER tlsSpki)
    Q_PROPERTY(ombla::models::BoxFingerprint fingerprint MEMBER fingerprint)
    Q_PROPERTY(bool paired MEMBER paired)
    Q_PROPERTY(bool pairingOpen MEMBER pairingOpen)
    Q_PROPERTY(QVariant homeName READ qmlHomeName)
public:
    QString name = QStringLiteral("Ombla Box");
    QString boxPubkey;
    // What the box claims; pairing checks it against the key the
    // connection presented.
    QString tlsSpki;
    BoxFingerprint fingerprint;
    bool paired = false;
    bool pairingOpen = false;
    // None when the box names no home or the name is empty, so an empty text never has to be
    // handled separately.
    std::optional<QString> homeName;

    static BoxHello fromJson(const Json& object);
    QVariant qmlHomeName() const { return qmlOptional(homeName); }
    bool operator==(const BoxHello&) const = default;
};

// A trip as a paired box lists it.
struct PairedBoxTrip
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString state READ stateWire)
public:
    qint64 id = 0;
    QString name;
    TripState state = TripState::planning;

    static PairedBoxTrip fromJson(const Json& object);
    QString stateWire() const { return wireName(state); }
    bool operator==(const PairedBoxTrip&) const = default;
};

// A box as the administrator's list shows it. Unlike TripBox it keeps the box's raw status, and
// pack() and freeBytes() are views on that object, not fields of their own.
struct PairedBox
{
    Q_GADGET
    Q_PROPERTY(qint64 id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(ombla::models::BoxFingerprint fingerprint MEMBER fingerprint)
    Q_PROPERTY(bool online MEMBER online)
    Q_PROPERTY(QString version MEMBER version)
    Q_PROPERTY(QVariant lastSeen READ qmlLastSeen)
    Q_PROPERTY(QList<ombla::models::PairedBoxTrip> trips MEMBER trips)
    Q_PROPERTY(QVariant status READ qmlStatus)
    Q_PROPERTY(bool tooOld MEMBER tooOld)
    Q_PROPERTY(ombla::models::TripPack pack READ pack)
    Q_PROPERTY(QVariant freeBytes READ qmlFreeBytes)
public:
    qint64 id = 0;
    QString name = QStringLiteral("Travel Box");
    BoxFingerprint fingerprint;
    bool online = false;
    QString version;
    std::optional<QDateTime> lastSeen;
    QList<PairedBoxTrip> trips;
    // The box's last reported status, kept whole.
    Json status = Json::object();
    bool tooOld = false;

    static PairedBox fromJson(const Json& object);
    // Parses the status anew on each call, so a caller that needs several values should keep the
    // result.
    TripPack pack() const { return TripPack::fromJson(status); }
    std::optional<qint64> freeBytes() const;

    QVariant qmlLastSeen() const { return qmlOptional(lastSeen); }
    // Hands the complete status to QML, including keys that no typed field here covers.
    QVariant qmlStatus() const { return json::toVariant(status); }
    QVariant qmlFreeBytes() const { return qmlOptional(freeBytes()); }
    // Compares the raw status too, so a change in any of its keys makes two boxes differ, even
    // where no typed property shows it.
    bool operator==(const PairedBox&) const = default;
};

// A title or episode offered for packing, with its size and the reason given. picked is the
// server's word at the time of the answer and does not follow later changes to a trip.
struct TripSuggestion
{
    Q_GADGET
    Q_PROPERTY(ombla::models::TitleCard title MEMBER title)
    Q_PROPERTY(QVariant episode READ qmlEpisode)
    Q_PROPERTY(qint64 mediaFileId MEMBER mediaFileId)
    Q_PROPERTY(qint64 size MEMBER size)
    Q_PROPERTY(QString reason MEMBER reason)
    Q_PROPERTY(bool picked MEMBER picked)
public:
    TitleCard title;
    std::optional<EpisodeLite> episode;
    qint64 mediaFileId = 0;
    qint64 size = 0;
    QString reason;
    bool picked = false;

    static TripSuggestion fromJson(const Json& object);
    QVariant qmlEpisode() const { return qmlOptional(episode); }
    bool operator==(const TripSuggestion&) const = default;
};

// Suggestions in four separate groups. Nothing removes duplicates between them, so the same title
// may stand in more than one.
struct TripSuggestions
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::TripSuggestion> ourList MEMBER ourList)
    Q_PROPERTY(QList<ombla::models::TripSuggestion> upNext MEMBER upNext)
    Q_PROPERTY(QList<ombla::models::TripSuggestion> lineups MEMBER lineups)
    Q_PROPERTY(QList<ombla::models::TripSuggestion> because MEMBER because)
    Q_PROPERTY(bool isEmpty READ isEmpty)
public:
    QList<TripSuggestion> ourList;
    QList<TripSuggestion> upNext;
    QList<TripSuggestion> lineups;
    QList<TripSuggestion> because;

    static TripSuggestions fromJson(const Json& object);
    bool isEmpty() const;
    bool operator==(const TripSuggestions&) const = default;
};

} // namespace ombla::models
