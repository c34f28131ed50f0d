/*
 * Builds a complete import setup in a temporary folder: a fixture extended with two large media
 * files, a test server started on it, a client, and a registry whose overrides point at them. The
 * constructor does this in a fixed order, since the server reads the written fixture and the
 * preferences need the server's address. Tests then write local files, may register a guess for
 * their content, and drive the controller through add and importAll. What came of it is read from
 * the controller's state, the download engine or the event queue. The parts share one folder, so
 * they must be gone before it is removed.
 */
#pragma once

// An import against the test server: a world with two library files large
// enough for a scan to take copies of them, a registry wired as the app
// wires it, and helpers that make the local files.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "downloads/download_engine.h"
#include "integration/api/server_client_kit.h"
#include "integration/downloads/download_world.h"
#include "integration/downloads/transfer_rig.h"
#include "services/import_controller.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "telemetry/telemetry_entries.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ombla::test {

// Over the scan's least size, so copies of these files are candidates.
inline constexpr qint64 kBigFile = 52428800 + 12345;
inline constexpr int kFilmFile = 501;  // "Alpha" (title 1), with a side-car subtitle
inline constexpr int kOtherFile = 502; // "Beta" (title 2), the target of a guess
inline const QByteArray kSubtitle = "1\n00:00:00,500 --> 00:00:02,000\nHello\n";

// Starts from a default AuthState, so the import runs without a user or a token.
class ImportSignedOut final : public AuthController
{
public:
    AuthState build(reg::Ref&) override { return {}; }
};

// Creates the parent folders first, so tests can name nested paths freely.
inline void writeFileOf(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    writeAll(path, bytes);
}

// Uses the id as seed and the same offset and size as the fixture entries below. That makes the
// bytes equal to the server's file of that id, which an exact match depends on.
inline QByteArray libraryBytes(int id)
{
    return syntheticBytes(id, 0, kBigFile);
}

// A big file that holds little: its own first bytes, then a hole.
inline void writeSparse(const QString& path, const QByteArray& head, qint64 size = kBigFile)
{
    // The head is written first and resize then extends the file to the full size. The new part
    // reads as zeros, so a test gets a file above the scan's least size without producing all its
    // bytes.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(head) != head.size() ||
        !f.resize(size))
        throw std::runtime_error("cannot write " + path.toStdString());
}

struct ImportWorld
{
    // Declared first and so destroyed last, after the server and the client that work on files
    // inside it.
    QTemporaryDir dir;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<ServerClientKit> kit;
    std::unique_ptr<reg::Registry> registry;
    QString root;

    // downloadRoot: where the library goes (a folder of dir without one);
    // extraMedia: further media files of the world.
    explicit ImportWorld(QString downloadRoot = {}, std::shared_ptr<ImportFileOps> ops = nullptr,
                         std::optional<ImportConfig> config = std::nullopt,
                         const Json& extraMedia = Json::array())
    {
        auto fixture = json::parse(
            readAll(QStringLiteral(OMBLA_TEST_SOURCE_DIR "/tests/server/fixtures/default.json")));
        if (!fixture || !dir.isValid())
            throw std::runtime_error("cannot prepare the import fixture");
        // The fixture names its art folder relative to world.json, which is written to the same
        // directory. The subtitle therefore has to lie under art for the address
        // /art/subs/alpha.srt to find it.
        writeFileOf(dir.filePath("art/subs/alpha.srt"), kSubtitle);
        (*fixture)["art_dir"] = "art";
        (*fixture)["media"].push_back(
            Json{{"id", kFilmFile},
                 {"title_id", 1},
                 {"file_name", "Alpha.mkv"},
                 {"synthetic", {{"size", kBigFile}, {"seed", kFilmFile}}},
                 {"subtitles", Json::array({Json{{"id", 1},
                                                 {"media_file_id", kFilmFile},
                                                 {"language", "eng"},
                                                 {"label", "English"},
                                                 {"format", "srt"},
                                                 {"url", "/art/subs/alpha.srt"}},
                                            Json{{"id", 2},
                                                 {"media_file_id", kFilmFile},
                                                 {"language", "fra"},
                                                 {"format", "srt"},
                                                 {"url", "http://elsewhere.invalid/fra.srt"}}})}});
        (*fixture)["media"].push_back(
            Json{{"id", kOtherFile},
                 {"title_id", 2},
                 {"file_name", "Beta Cut.mp4"},
                 {"synthetic", {{"size", kBigFile}, {"seed", kOtherFile}}}});
        for (const Json& m : extraMedia)
            (*fixture)["media"].push_back(m);
        const QString path = dir.filePath(QStringLiteral("world.json"));
        // Must be on disk before the next line, as the server is given the path of this file at
        // its start.
        writeAll(path, json::dump(*fixture));
        server = std::make_unique<TestServer>(QStringList{QStringLiteral("--fixture"), path});
        kit = std::make_unique<ServerClientKit>(*server);
        root = downloadRoot.isEmpty() ? dir.filePath("library") : downloadRoot;

        // The kit owns the api object. The shared pointer made here has a deleter that does
        // nothing, so the registry can drop it without freeing it a second time; in return the kit
        // must outlive the registry.
        std::vector<reg::Override> overrides{
            reg::overrideValue(appPathsProvider, AppPaths(dir.filePath("support"))),
            reg::overrideValue(httpClientProvider, kit->client),
            reg::overrideValue(apiProvider,
                               std::shared_ptr<OmblaApi>(kit->api.get(), [](OmblaApi*) {})),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([]() {
                                  return std::make_unique<ImportSignedOut>();
                              })),
        };
        // Without ops or config the registry keeps the providers' own values, so a plain world
        // runs on the real file operations.
        if (ops)
            overrides.push_back(reg::overrideValue(importFileOpsProvider, ops));
        if (config)
            overrides.push_back(reg::overrideValue(importConfigProvider, *config));
        registry = std::make_unique<reg::Registry>(std::move(overrides));
        const QString base = kit->base;
        const QString r = root;
        // The server's address is known only once it runs, hence an update of the preferences
        // after the registry is built. Both strings are captured by value.
        registry->holder(prefsProvider).update([base, r](const AppPrefs& p) {
            return p.copyWith({.serverUrl = base, .downloadDir = r});
        });
    }
    // The engine goes before the server and the folders it used.
    ~ImportWorld() { registry.reset(); }

    ImportController& controller() { return registry->holder(importProvider); }
    const ImportState& state() { return controller().state(); }
    std::shared_ptr<DownloadEngine> engine() { return registry->read(engineProvider); }

    // The reference points into the controller's current rows. Look the row up again after a call
    // that changes the state instead of keeping it.
    const ImportRow& row(const QString& path)
    {
        for (const ImportRow& r : state().rows)
            if (r.path == path)
                return r;
        throw std::runtime_error("no row " + path.toStdString());
    }

    void add(const QStringList& paths) { run(controller().addPaths(paths), 120000); }
    void importAll() { run(controller().importAll(), 120000); }

    // The server recognises files with this content as the other title.
    void guessFor(const QString& path, std::optional<int> mediaFileId)
    {
        // Reads the file, so it has to be written before a guess is made for it. The title is
        // fixed at 2; with no media file id the key is left out, and the guess names a title but
        // no file.
        const Fingerprint f = fingerprintFileBlocking(path, kFingerprintBytes);
        Json g{{"head", json::str(f.head)}, {"tail", json::str(f.tail)}, {"title_id", 2}};
        if (mediaFileId)
            g["media_file_id"] = *mediaFileId;
        server->control("POST", QStringLiteral("match"), Json{{"guesses", Json::array({g})}});
    }

    std::vector<Json> outbox(const std::string& type)
    {
        // Copies the queued items of one type, in queue order.
        std::vector<Json> out;
        for (const Json& item : registry->read(eventQueueProvider)->items())
            if (item["type"] == type)
                out.push_back(item);
        return out;
    }
};

} // namespace ombla::test
