#pragma once

// A test server whose world holds a few large synthetic files with fixed
// validators, and the bytes those files are made of, so a test can check a
// download byte for byte without fetching the file a second time.

#include "core/json.h"
#include "integration/support/test_server.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <stdexcept>

namespace ombla::test {

inline const char* const kFileDate = "Fri, 01 Mar 2024 10:00:00 GMT";

struct SyntheticFile
{
    int id;
    qint64 size;
    const char* etag;
};

// 5 MiB and a little, 7 MiB and a little, 12 MiB.
inline constexpr SyntheticFile kFileA{201, 5 * 1048576 + 77, "\"v1\""};
inline constexpr SyntheticFile kFileB{202, 7 * 1048576 + 5, "\"v2\""};
inline constexpr SyntheticFile kFileC{203, 12 * 1048576 + 3, "\"v3\""};
// 40 MiB and a little: many chunks for the tests that kill a download.
inline constexpr SyntheticFile kFileD{204, 40 * 1048576 + 9, "\"v4\""};
// 80 MiB: more than a small disk holds.
inline constexpr SyntheticFile kFileE{205, 80 * 1048576, "\"v5\""};
// 10 GiB, only ever probed.
inline constexpr SyntheticFile kFileHuge{206, qint64(10) << 30, "\"v6\""};

// The bytes the test server makes for a synthetic file: a block of
// SHA-256 digests of "<seed>-<version>:<n>", 65521 bytes long, repeated.
inline QByteArray syntheticBytes(int seed, int version, qint64 size)
{
    constexpr int kPeriod = 65521;
    const QByteArray prefix = QByteArray::number(seed) + '-' + QByteArray::number(version) + ':';
    QByteArray block;
    for (int n = 0; block.size() < kPeriod; ++n)
        block +=
            QCryptographicHash::hash(prefix + QByteArray::number(n), QCryptographicHash::Sha256);
    block.truncate(kPeriod);
    QByteArray out;
    out.reserve(size);
    while (out.size() < size)
        out += block.left(size - out.size());
    return out;
}

inline QByteArray fileBytes(const SyntheticFile& f, int version = 0, qint64 size = -1)
{
    return syntheticBytes(f.id, version, size < 0 ? f.size : size);
}

inline QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// The default world plus the synthetic files, served by a test server.
class DownloadWorld
{
public:
    // extraArgs go to the server as they are ("--tls-port", "0": a second
    // listener); extraMedia are further media files of the world.
    explicit DownloadWorld(QStringList extraArgs = {}, const Json& extraMedia = Json::array())
    {
        auto fixture = json::parse(
            readAll(QStringLiteral(OMBLA_TEST_SOURCE_DIR "/tests/server/fixtures/default.json")));
        if (!fixture || !dir.isValid())
            throw std::runtime_error("cannot prepare the download fixture");
        for (const auto& f : {kFileA, kFileB, kFileC, kFileD, kFileE, kFileHuge}) {
            (*fixture)["media"].push_back(Json{{"id", f.id},
                                               {"file_name", "file.bin"},
                                               {"synthetic", {{"size", f.size}, {"seed", f.id}}},
                                               {"etag", f.etag},
                                               {"last_modified", kFileDate}});
        }
        for (const Json& m : extraMedia)
            (*fixture)["media"].push_back(m);
        const QString path = dir.filePath(QStringLiteral("world.json"));
        writeAll(path, json::dump(*fixture));
        server = std::make_unique<TestServer>(QStringList{QStringLiteral("--fixture"), path} +
                                              extraArgs);
    }

    static QString pathOf(const SyntheticFile& f) { return QStringLiteral("/files/%1").arg(f.id); }

    QTemporaryDir dir;
    std::unique_ptr<TestServer> server;
};

} // namespace ombla::test
