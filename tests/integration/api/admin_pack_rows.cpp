// Wire rows of the administration of packs, avatar packs and reaction trays.

#include "integration/api/admin_wire_kit.h"

namespace ombla::test::admin {

using Api = HttpOmblaApi;

namespace {

// Builds the table of calls for packs, avatar packs and reaction trays, with the request each must
// cause. The upload rows make local files through Files, hand their paths to the call and list the
// expected parts with filePart. expectRecorded then walks both part lists by index, so the order
// of the files counts. It compares only the keys an expected part names, which is why a size is
// checked just where a row writes one.
Json filePart(const char* name, const char* type)
{
    // Every inner pair begins with a string, so the braces make a JSON object and not an array.
    // All file parts share the field name "files"; a call that used another name would fail in
    // each row that uses this helper.
    return {{"name", "files"}, {"filename", name}, {"content_type", type}};
}

} // namespace

std::vector<Row> packRows()
{
    return {
        {"adminCreatePack",
         [](Api& a, const Files&) {
             // The enum value must go out as the word "sounds", and the name without its outer
             // spaces.
             return asJson(a.adminCreatePack(models::PackKind::sounds, QStringLiteral(" Bells ")));
         },
         {"POST", "/api/admin/packs", {}, jsonBody({{"kind", "sounds"}, {"name", "Bells"}})},
         [](const Json& r) { EXPECT_EQ(r["kind"], "sounds"); }},
        {"adminRenamePack",
         [](Api& a, const Files&) {
             // The pack id is text and goes into the path; the body carries the new name alone.
             return asJson(a.adminRenamePack(QStringLiteral("pk-fun"), QStringLiteral("Funnier")));
         },
         {"PATCH", "/api/admin/packs/pk-fun", {}, jsonBody({{"name", "Funnier"}})}},
        {"adminDeletePack",
         [](Api& a, const Files&) { return asJson(a.adminDeletePack(QStringLiteral("pk-fun"))); },
         {"DELETE", "/api/admin/packs/pk-fun"}},
        {"adminUploadPackItems types sounds and pictures by the pack rule, in order",
         [](Api& a, const Files& f) {
             // The files with default content all hold the same plain bytes, so the expected types
             // can only follow from the names. Upper-case extensions must work too, and two
             // extensions may share a type: AAC and m4a both give audio/mp4. The two same.gif
             // files lie in subfolders that make() creates, and their contents of 5 and 6 bytes
             // tell them apart.
             const QStringList paths{
                 f.make("clap.AAC"),
                 f.make("bell.oga"),
                 f.make("wave.PNG"),
                 f.make("drum.flac"),
                 f.make("horn.mp3"),
                 f.make("harp.m4a"),
                 f.make("hum.opus"),
                 f.make("ring.wav"),
                 f.make("tick.ogg"),
                 f.make("sun.jpeg"),
                 f.make("a/same.gif", "first"),
                 f.make("b/same.gif", "second"),
             };
             // Twelve paths must give twelve parts and twelve added items. Merging files by their
             // bare name would leave eleven.
             return asJson(a.adminUploadPackItems(QStringLiteral("pk-fun"), paths));
         },
         {"POST",
          "/api/admin/packs/pk-fun/items",
          {},
          form(Json::array(
              {filePart("clap.AAC", "audio/mp4"), filePart("bell.oga", "audio/ogg"),
               filePart("wave.PNG", "image/png"), filePart("drum.flac", "audio/flac"),
               filePart("horn.mp3", "audio/mpeg"), filePart("harp.m4a", "audio/mp4"),
               filePart("hum.opus", "audio/opus"), filePart("ring.wav", "audio/wav"),
               filePart("tick.ogg", "audio/ogg"), filePart("sun.jpeg", "image/jpeg"),
               // Two files of one name from two folders stay two parts.
               Json{{"filename", "same.gif"}, {"content_type", "image/gif"}, {"size", 5}},
               Json{{"filename", "same.gif"}, {"content_type", "image/gif"}, {"size", 6}}}))},
         [](const Json& r) { EXPECT_EQ(r["added"].size(), 12u); }},
        {"adminUpdatePackItem",
         [](Api& a, const Files&) {
             // The item id is a number that follows the text id of the pack in the path, and only
             // the changed key is sent.
             return asJson(a.adminUpdatePackItem(QStringLiteral("pk-fun"), 71, {{"sort", 1}}));
         },
         {"PATCH", "/api/admin/packs/pk-fun/items/71", {}, jsonBody({{"sort", 1}})}},
        {"adminDeletePackItem",
         [](Api& a, const Files&) {
             return asJson(a.adminDeletePackItem(QStringLiteral("pk-fun"), 72));
         },
         {"DELETE", "/api/admin/packs/pk-fun/items/72"}},
        {"adminCreateAvatarPack sends the name first, pictures by the image rule",
         [](Api& a, const Files& f) {
             // A name without an extension must fall back to application/octet-stream and still be
             // uploaded, not skipped or refused. "tom.Jpg" covers mixed case.
             const QStringList paths{f.make("tabby.webp"), f.make("no-extension"),
                                     f.make("calico.avif"), f.make("tom.Jpg")};
             // The trimmed name must be part 0, before the files; the null filename shows that it
             // is a plain field. That makes five parts but four avatars in the answer.
             return asJson(a.adminCreateAvatarPack(QStringLiteral(" Cats "), paths));
         },
         {"POST",
          "/api/admin/avatar-packs",
          {},
          form(Json::array({Json{{"name", "name"}, {"filename", nullptr}, {"value", "Cats"}},
                            filePart("tabby.webp", "image/webp"),
                            filePart("no-extension", "application/octet-stream"),
                            filePart("calico.avif", "image/avif"),
                            filePart("tom.Jpg", "image/jpeg")}))},
         [](const Json& r) { EXPECT_EQ(r["avatars"].size(), 4u); }},
        {"adminCreateAvatarPack from no files sends the name alone",
         [](Api& a, const Files&) {
             // Without files the request is still a multipart form, with one part, and not a JSON
             // body.
             return asJson(a.adminCreateAvatarPack(QStringLiteral("Dogs"), {}));
         },
         {"POST",
          "/api/admin/avatar-packs",
          {},
          form(Json::array({Json{{"name", "name"}, {"filename", nullptr}, {"value", "Dogs"}}}))}},
        {"adminRenameAvatarPack",
         [](Api& a, const Files&) {
             // Creating the pack needs a form, but renaming it is plain JSON.
             return asJson(
                 a.adminRenameAvatarPack(QStringLiteral("ap-cats"), QStringLiteral("Kittens")));
         },
         {"PATCH", "/api/admin/avatar-packs/ap-cats", {}, jsonBody({{"name", "Kittens"}})}},
        {"adminDeleteAvatarPack",
         [](Api& a, const Files&) {
             return asJson(a.adminDeleteAvatarPack(QStringLiteral("ap-cats")));
         },
         {"DELETE", "/api/admin/avatar-packs/ap-cats"}},
        {"adminDeleteAvatar",
         [](Api& a, const Files&) {
             // The pack id comes first and the avatar id second; swapped, they would give another
             // path.
             return asJson(a.adminDeleteAvatar(QStringLiteral("ap-cats"), QStringLiteral("av-1")));
         },
         {"DELETE", "/api/admin/avatar-packs/ap-cats/avatars/av-1"}},
        {"adminPutReactions with an empty tray sends an empty array",
         [](Api& a, const Files&) { return asJson(a.adminPutReactions({})); },
         {"PUT", "/api/admin/reactions", {}, jsonBody({{"items", Json::array()}})}},
        {"adminPutReactions keeps the tray's order",
         [](Api& a, const Files&) {
             // An emoji and a ":wave:" text are both sent as plain strings, in the order of the
             // call.
             return asJson(a.adminPutReactions({QStringLiteral("👏"), QStringLiteral(":wave:")}));
         },
         {"PUT", "/api/admin/reactions", {}, jsonBody({{"items", Json::array({"👏", ":wave:"})}})}},
        {"putCircleReactions",
         [](Api& a, const Files&) {
             // The circle's id is part of the path, which lies outside /api/admin, but the body
             // has the same "items" shape as the admin tray.
             return asJson(a.putCircleReactions(7, {QStringLiteral("😂")}));
         },
         {"PUT", "/api/circles/7/reactions", {}, jsonBody({{"items", Json::array({"😂"})}})}},
    };
}

} // namespace ombla::test::admin
