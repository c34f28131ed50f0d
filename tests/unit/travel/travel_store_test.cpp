// The travel store must survive any file the disk holds, keep what it does
// not know, and keep every credential out of "travel.json".

#include "../../support/async_test.h"
#include "core/scheduler.h"
#include "travel/travel_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

using ombla::Json;
using ombla::TravelSecrets;
using ombla::TravelStore;
using ombla::TripPassEntry;

// An in-memory keyring that can be told to refuse writes.
class FakeKeyring : public ombla::SecureStorage
{
public:
    // Open to the tests, so that they can see what reached the keyring and what did not.
    std::map<QString, QString> entries;
    // While set, a write throws before it stores anything; reads and removals go on as usual.
    bool refuse = false;

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        auto it = entries.find(key);
        if (it == entries.end())
            co_return std::nullopt;
        co_return it->second;
    }
    QCoro::Task<void> write(QString key, QString value) override
    {
        if (refuse)
            throw ombla::SecureStorageError("no keyring");
        entries[key] = value;
        co_return;
    }
    QCoro::Task<void> remove(QString key) override
    {
        entries.erase(key);
        co_return;
    }
};

struct StoreFixture
{
    // The order of these members matters: path needs dir, secrets needs keyring, and store needs
    // both path and secrets.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("travel.json"));
    std::shared_ptr<FakeKeyring> keyring = std::make_shared<FakeKeyring>();
    std::shared_ptr<TravelSecrets> secrets = std::make_shared<TravelSecrets>(keyring);
    TravelStore store{path, secrets};

    // Replaces the file beneath a store that already exists. Tests rely on the store seeing the
    // new bytes at its next call.
    void put(const QByteArray& bytes) const
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(bytes);
    }
    QByteArray raw() const
    {
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Gives a null value for a file that does not parse, so a test can check is_object without
    // handling an error.
    Json file() const { return ombla::json::parse(raw()).value_or(Json()); }
    // Waits for keyring work still under way. The store's setters return before it is done, so
    // call this before looking into the keyring's entries.
    void settle() const { ombla::test::run(secrets->settled()); }
};

// The text goes in under "token", as the server sends it, and comes out as the entry's pass
// member.
TripPassEntry pass(qint64 trip, qint64 box, const char* text)
{
    return TripPassEntry::fromJson(Json{{"trip_id", trip},
                                        {"trip_name", "Coast"},
                                        {"state", "away"},
                                        {"token", text},
                                        {"box", {{"id", box}, {"tls_spki", "pin="}}}});
}

TEST(TravelStore, BadOrMissingFilesReadAsEmptyAndAreReplaced)
{
    // Empty bytes stand for a file that is never written. In the last row prefer_home is the text
    // "true", which must not count as a true.
    const std::pair<const char*, QByteArray> rows[] = {
        {"missing", QByteArray()},
        {"array", "[1,2]"},
        {"not json", "{passes:"},
        {"wrong member types", R"({"passes":{},"addrs":[],"prefer_home":"true"})"},
    };
    for (const auto& [name, bytes] : rows) {
        SCOPED_TRACE(name);
        StoreFixture f;
        if (!bytes.isEmpty())
            f.put(bytes);
        EXPECT_TRUE(f.store.passes().empty());
        EXPECT_TRUE(f.store.addrsFor(1).isEmpty());
        EXPECT_FALSE(f.store.tokenFor(1).has_value());
        EXPECT_FALSE(f.store.preferHome());
        // A write on top of unreadable content must leave a proper object behind, or the setting
        // could not be read back.
        f.store.setPreferHome(true);
        EXPECT_TRUE(f.file().is_object());
        EXPECT_TRUE(f.store.preferHome());
    }
}

TEST(TravelStore, NeverReadsTheTemporaryBesideTheFile)
{
    StoreFixture f;
    QFile tmp(f.path + QStringLiteral(".tmp"));
    ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
    // Complete, valid content with values that differ from the defaults, so a store that read this
    // file would fail both checks.
    tmp.write(R"({"passes":[{"trip_id":3}],"prefer_home":true})");
    tmp.close();
    EXPECT_TRUE(f.store.passes().empty());
    EXPECT_FALSE(f.store.preferHome());
}

TEST(TravelStore, AddressesMoveToTheFrontAndKeepSix)
{
    StoreFixture f;
    for (const char* a : {"a", "b", "c"})
        f.store.addAddr(5, QString::fromLatin1(a));
    EXPECT_EQ(f.store.addrsFor(5), (QStringList{"c", "b", "a"}));
    f.store.addAddr(5, QStringLiteral("a")); // third in the list
    EXPECT_EQ(f.store.addrsFor(5), (QStringList{"a", "c", "b"}));
    for (const char* a : {"d", "e", "f", "g"})
        f.store.addAddr(5, QString::fromLatin1(a));
    // Adding d, e and f to a, c, b fills the six places as f, e, d, a, c, b; then g goes in front
    // and pushes b out.
    EXPECT_EQ(f.store.addrsFor(5), (QStringList{"g", "f", "e", "d", "a", "c"}));
    EXPECT_TRUE(f.store.addrsFor(6).isEmpty());

    // The number is skipped by itself and the addresses around it stay, in their order.
    f.put(R"({"addrs":{"5":["x",7,"y"]}})");
    EXPECT_EQ(f.store.addrsFor(5), (QStringList{"x", "y"}));
}

TEST(TravelStore, PassTextsAndTokensStayOutOfTheFile)
{
    StoreFixture f;
    // The store does not know the member "future" and has to carry it through each rewrite below.
    f.put(R"({"future":{"kept":[1,2]},"passes":[]})");
    f.store.setPasses({pass(1, 10, "p1.sig"), pass(2, 20, "p2.sig")});
    f.store.setToken(10, QStringLiteral("tok10"));
    f.store.setToken(20, QStringLiteral("tok20"));
    f.settle();

    const QByteArray raw = f.raw();
    for (const char* secret : {"p1.sig", "p2.sig", "tok10", "tok20"})
        EXPECT_FALSE(raw.contains(secret)) << secret;
    EXPECT_EQ(f.file()["future"], (Json{{"kept", {1, 2}}}));

    const auto passes = f.store.passes();
    ASSERT_EQ(passes.size(), 2u);
    // The text is missing from the file, so the entry must have been joined with its credential
    // again on reading.
    EXPECT_EQ(passes[0].pass, QStringLiteral("p1.sig"));
    EXPECT_EQ(passes[1].box.id, 20);
    // Tokens are filed by box id and pass texts by trip id, hence 10 here and 1 for the pass
    // removed below.
    EXPECT_EQ(f.keyring->entries.at(TravelSecrets::tokenKey(10)), QStringLiteral("tok10"));

    // Dropping trip 1 removes its pass text; clearing one token leaves the other.
    f.store.setPasses({pass(2, 20, "p2.sig")});
    f.store.setToken(10, std::nullopt);
    f.settle();
    EXPECT_EQ(f.keyring->entries.count(TravelSecrets::passKey(1)), 0u);
    EXPECT_EQ(f.keyring->entries.count(TravelSecrets::tokenKey(10)), 0u);
    EXPECT_EQ(f.store.tokenFor(20), QStringLiteral("tok20"));
    EXPECT_FALSE(f.store.tokenFor(10).has_value());
}

TEST(TravelStore, WithoutAKeyringCredentialsLastThisRunOnly)
{
    StoreFixture f;
    // Set before the first write, so no credential ever gets into the keyring.
    f.keyring->refuse = true;
    f.store.setPasses({pass(1, 10, "p1.sig")});
    f.store.setToken(10, QStringLiteral("tok10"));
    f.settle();
    // Served from memory: a refused keyring write loses nothing during this run, and the texts
    // must not end up in the file instead.
    EXPECT_EQ(f.store.passes().at(0).pass, QStringLiteral("p1.sig"));
    EXPECT_EQ(f.store.tokenFor(10), QStringLiteral("tok10"));
    EXPECT_FALSE(f.raw().contains("tok10"));
    EXPECT_FALSE(f.raw().contains("p1.sig"));

    // The next run starts from the keyring, which never got them.
    auto next = ombla::test::run(ombla::loadTravelSecrets(f.path, f.keyring));
    EXPECT_FALSE(next->get(TravelSecrets::tokenKey(10)).has_value());
    EXPECT_FALSE(next->get(TravelSecrets::passKey(1)).has_value());
}

TEST(TravelStore, OlderFilesGiveTheirCredentialsToTheKeyring)
{
    StoreFixture f;
    // The older layout keeps the pass text inside its entry and the tokens by box id. The key "x"
    // is no id, and "other" is an unknown member that must outlast the move.
    f.put(R"({"passes":[{"trip_id":4,"token":"old.pass","box":{"id":9}}],)"
          R"("tokens":{"9":"old-token","x":"junk"},"other":1})");
    auto loaded = ombla::test::run(ombla::loadTravelSecrets(f.path, f.keyring));
    // The credentials must have reached the keyring before the file and the entries are checked.
    ombla::test::run(loaded->settled());
    // A new store is needed, since the fixture's own one holds a separate set of secrets that took
    // no part in this load.
    const TravelStore store(f.path, loaded);

    EXPECT_EQ(store.tokenFor(9), QStringLiteral("old-token"));
    ASSERT_EQ(store.passes().size(), 1u);
    EXPECT_EQ(store.passes()[0].pass, QStringLiteral("old.pass"));
    const Json file = f.file();
    // The whole member goes, including the entry under "x" that names no box.
    EXPECT_FALSE(file.contains("tokens"));
    EXPECT_FALSE(file["passes"][0].contains("token"));
    EXPECT_EQ(file["other"], 1);
    EXPECT_EQ(f.keyring->entries.at(TravelSecrets::passKey(4)), QStringLiteral("old.pass"));

    // A later start reads them back from the keyring alone.
    auto again = ombla::test::run(ombla::loadTravelSecrets(f.path, f.keyring));
    EXPECT_EQ(TravelStore(f.path, again).tokenFor(9), QStringLiteral("old-token"));
}

TEST(TripPassEntry, ReadsTheServerFormTolerantly)
{
    // Each member is wrong in its own way and is handled alone: 7.9 is cut to 7, the number 42
    // becomes text, an unknown state reads as planning and a box that is not an object gives the
    // default box.
    const auto p = TripPassEntry::fromJson(Json{{"trip_id", 7.9},
                                                {"trip_name", 42},
                                                {"state", "sailing"},
                                                {"expires_at", "not a date"},
                                                {"box", "nope"}});
    EXPECT_EQ(p.tripId, 7);
    EXPECT_EQ(p.tripName, QStringLiteral("42"));
    EXPECT_EQ(p.state, ombla::models::TripState::planning);
    EXPECT_TRUE(p.pass.isEmpty());
    // A date that cannot be read counts as no expiry, so such a pass does not expire.
    EXPECT_FALSE(p.expiresAt.has_value());
    EXPECT_EQ(p.box, ombla::models::TripBox());
    EXPECT_EQ(TripPassEntry::fromJson(Json::object()).tripName, QStringLiteral("Trip"));
}

TEST(TripPassEntry, WritesOnlyTheBoxMembersItKeeps)
{
    const auto p = TripPassEntry::fromJson(Json::parse(R"({
        "trip_id": 3, "trip_name": "Coast", "state": "away", "token": "t",
        "expires_at": "2026-03-01T12:00:00+01:00",
        "box": {"id": 9, "name": "Blue", "tls_spki": "pin=", "addrs": ["https://a:8443"],
                "fingerprint": {"emoji": "x", "code": "AB"}, "online": true, "version": "2"}})"));
    // The expiry is written in UTC, so 12:00 at +01:00 becomes 11:00Z. The box members "online"
    // and "version" are dropped.
    const Json expected = Json::parse(R"({
        "trip_id": 3, "trip_name": "Coast", "state": "away", "token": "t",
        "expires_at": "2026-03-01T11:00:00Z",
        "box": {"id": 9, "name": "Blue", "tls_spki": "pin=", "addrs": ["https://a:8443"],
                "fingerprint": {"emoji": "x", "code": "AB"}}})");
    EXPECT_EQ(p.toJson().dump(), expected.dump());
    // Reading its own output and writing it again changes nothing, so repeated loads and saves do
    // not alter a pass.
    EXPECT_EQ(TripPassEntry::fromJson(p.toJson()).toJson(), p.toJson());
    EXPECT_TRUE(TripPassEntry().toJson()["expires_at"].is_null());
}

TEST(TripPassEntry, ExpiresOnlyAfterItsTime)
{
    ombla::ScopedVirtualScheduler clock; // 2026-01-01T00:00:00Z
    const auto at = [](const char* when) {
        return TripPassEntry::fromJson(Json{{"expires_at", when}});
    };
    // One second before the clock's time is expired, one second after is not; a missing or
    // unreadable date never expires.
    EXPECT_TRUE(at("2025-12-31T23:59:59Z").expired());
    EXPECT_FALSE(at("2026-01-01T00:00:01Z").expired());
    EXPECT_FALSE(at("garbage").expired());
    EXPECT_FALSE(TripPassEntry().expired());
}

TEST(TripPassEntry, DeviceUidComesFromTheHeadOfThePassText)
{
    // Encodes an object as the part of a pass text before the ".", in URL-safe base64 without
    // padding.
    const auto head = [](const char* object) {
        return QString::fromLatin1(QByteArray(object).toBase64(QByteArray::Base64UrlEncoding |
                                                               QByteArray::OmitTrailingEquals));
    };
    // The padded row's object has 19 bytes, so its encoding ends in two "=" signs that must be
    // accepted. A number as the uid, an array, text that is not base64 and an empty pass all give
    // no uid instead of an error.
    const std::pair<QString, std::optional<QString>> rows[] = {
        {head(R"({"device_uid":"dev-1","x":1})") + QStringLiteral(".sig"), QStringLiteral("dev-1")},
        {head(R"({"device_uid":"dev-2"})"), QStringLiteral("dev-2")}, // no "." at all
        {QString::fromLatin1(
             QByteArray(R"({"device_uid":"d3"})").toBase64(QByteArray::Base64UrlEncoding)) +
             QStringLiteral(".s"),
         QStringLiteral("d3")}, // padded
        {head(R"({"device_uid":12})") + QStringLiteral(".sig"), std::nullopt},
        {head(R"(["device_uid"])") + QStringLiteral(".sig"), std::nullopt},
        {QStringLiteral("!!not*base64.sig"), std::nullopt},
        {QStringLiteral(""), std::nullopt},
    };
    for (const auto& [text, expected] : rows) {
        SCOPED_TRACE(text.toStdString());
        TripPassEntry p;
        // Set directly, without JSON, because the uid is worked out from this text alone.
        p.pass = text;
        EXPECT_EQ(p.deviceUid(), expected);
    }
}

} // namespace
