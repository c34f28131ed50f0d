// A cut of the power at any moment of a download: the disk keeps only what
// was synced. The file layer below records every step; replaying them, no
// chunk-state file that could survive a cut may claim a chunk whose bytes
// could be lost with it, and the job list and the chunk state read back as
// their old or their new version after a cut between any two steps.

#include "downloads/chunk_bitmap.h"
#include "integration/downloads/transfer_rig.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>

namespace ombla::test {
namespace {

using S = DownloadStatus;

// Byte ranges [start, end) of one file, merged.
class Ranges
{
public:
    void add(qint64 start, qint64 end)
    {
        auto it = m_r.upper_bound(start);
        if (it != m_r.begin() && std::prev(it)->second >= start)
            --it;
        while (it != m_r.end() && it->first <= end) {
            start = std::min(start, it->first);
            end = std::max(end, it->second);
            it = m_r.erase(it);
        }
        m_r.emplace(start, end);
    }
    bool covers(qint64 start, qint64 end) const
    {
        auto it = m_r.upper_bound(start);
        if (it == m_r.begin())
            return false;
        --it;
        return it->first <= start && it->second >= end;
    }
    void clear() { m_r.clear(); }

private:
    std::map<qint64, qint64> m_r;
};

class PowerCutFiles final : public ForwardingFiles
{
public:
    int statesChecked = 0;
    int bitsChecked = 0;
    // Steps after which the job list and a chunk state were read back.
    int listCuts = 0;
    int stateCuts = 0;
    std::vector<std::string> violations;

    // The sync runs on a pool thread while the event loop writes on.
    void create(const QString& p, qint64 s) override
    {
        const std::lock_guard lock(m_lock);
        ++m_creates;
        m_pending[p].clear();
        m_durable[p].clear();
        real->create(p, s);
    }
    Handle open(const QString& p) override
    {
        const Handle h = real->open(p);
        const std::lock_guard lock(m_lock);
        m_paths[h] = p;
        return h;
    }
    void writeAt(Handle h, qint64 o, const char* d, qint64 n) override
    {
        real->writeAt(h, o, d, n);
        const std::lock_guard lock(m_lock);
        m_pending[m_paths.at(h)].push_back({++m_seq, o, o + n});
    }
    void dataSync(Handle h) override
    {
        // A sync makes durable everything written to the file before it
        // began, whichever handle wrote it and whatever other sync is under
        // way; a write racing it is not covered.
        QString p;
        std::uint64_t upTo = 0;
        {
            const std::lock_guard lock(m_lock);
            p = m_paths.at(h);
            upTo = m_seq;
        }
        real->dataSync(h);
        const std::lock_guard lock(m_lock);
        auto& pending = m_pending[p];
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->seq <= upTo) {
                m_durable[p].add(it->start, it->end);
                it = pending.erase(it);
            } else {
                ++it;
            }
        }
    }
    void close(Handle h) override
    {
        const std::lock_guard lock(m_lock);
        m_paths.erase(h);
        real->close(h);
    }
    void writeWhole(const QString& p, const QByteArray& bytes) override
    {
        real->writeWhole(p, bytes);
        const std::lock_guard lock(m_lock);
        if (p.endsWith(QLatin1String(".state.tmp")))
            _checkClaims(p.chopped(QStringLiteral(".state.tmp").size()), bytes);
        if (const QString doc = _docOf(p); !doc.isEmpty())
            m_docs[doc].writing = bytes;
        // Until it is synced, a cut may leave the file empty.
        m_small[p] = SmallFile{bytes, std::nullopt};
        _checkCut();
    }
    void syncFile(const QString& p) override
    {
        real->syncFile(p);
        const std::lock_guard lock(m_lock);
        if (auto it = m_small.find(p); it != m_small.end())
            it->second.durable = it->second.live;
        _checkCut();
    }
    void replace(const QString& f, const QString& t) override
    {
        real->replace(f, t);
        const std::lock_guard lock(m_lock);
        // The rename is durable; what it carries is what would survive of
        // its source.
        if (auto it = m_small.find(f); it != m_small.end()) {
            m_small[t] = it->second;
            m_small.erase(f);
            if (auto doc = m_docs.find(t); doc != m_docs.end()) {
                doc->second.done = doc->second.writing;
                doc->second.writing.reset();
            }
        }
        _checkCut();
    }
    bool remove(const QString& p) override
    {
        const std::lock_guard lock(m_lock);
        ++m_removes;
        m_pending.erase(p);
        m_durable.erase(p);
        m_small.erase(p);
        // Deleted on purpose: nothing is owed to a reader any more.
        m_docs.erase(p);
        return real->remove(p);
    }

private:
    struct SmallFile
    {
        QByteArray live;
        std::optional<QByteArray> durable;
    };
    // A file written whole through a twin: the last write that ended and
    // the one under way.
    struct Doc
    {
        std::optional<QByteArray> done;
        std::optional<QByteArray> writing;
    };

    static QString _docOf(const QString& twin)
    {
        if (!twin.endsWith(QLatin1String(".tmp")))
            return {};
        const QString doc = twin.chopped(4);
        const bool watched =
            doc.endsWith(QLatin1String(".state")) || doc.endsWith(QLatin1String("/downloads.json"));
        return watched ? doc : QString();
    }

    // Every chunk a state calls done must already be on the disk.
    void _checkClaims(const QString& part, const QByteArray& bytes)
    {
        const auto state = json::parse(bytes);
        if (!state)
            return;
        ++statesChecked;
        const ChunkBitmap b = ChunkBitmap::decode(
            (*state)["size"].get<qint64>(), (*state)["chunk_size"].get<qint64>(),
            QString::fromStdString((*state)["done"].get<std::string>()));
        for (qint64 i = 0; i < b.count; ++i) {
            if (!b.isDone(i))
                continue;
            ++bitsChecked;
            if (!m_durable[part].covers(b.chunkStart(i), b.chunkStart(i) + b.chunkLength(i)))
                violations.push_back(
                    "chunk " + std::to_string(i) + " claimed before its sync; pending " +
                    std::to_string(m_pending[part].size()) + " removes " +
                    std::to_string(m_removes) + " creates " + std::to_string(m_creates));
        }
    }

    // A cut now: each document reads back, as JsonFile::readSync does (the
    // file, else its twin), as the last version or the one being written.
    void _checkCut()
    {
        for (const auto& [path, doc] : m_docs) {
            if (!doc.done)
                continue;
            ++(path.endsWith(QLatin1String(".state")) ? stateCuts : listCuts);
            std::optional<QByteArray> back;
            for (const QString& p : {path, path + QStringLiteral(".tmp")}) {
                const auto it = m_small.find(p);
                if (it != m_small.end() && it->second.durable && json::parse(*it->second.durable)) {
                    back = it->second.durable;
                    break;
                }
            }
            if (!back)
                violations.push_back(path.toStdString() + " reads back empty");
            else if (*back != *doc.done && back != doc.writing)
                violations.push_back(path.toStdString() + " reads back neither old nor new");
        }
    }

    std::mutex m_lock;
    int m_removes = 0;
    int m_creates = 0;
    std::map<Handle, QString> m_paths;
    struct Write
    {
        std::uint64_t seq;
        qint64 start, end;
    };
    std::uint64_t m_seq = 0;
    std::map<QString, std::vector<Write>> m_pending;
    std::map<QString, Ranges> m_durable;
    std::map<QString, SmallFile> m_small;
    std::map<QString, Doc> m_docs;
};

TEST(DownloadPowerCut, NoChunkIsClaimedBeforeItsBytesAreSyncedAndNoFileReadsBackEmpty)
{
    DownloadWorld world;
    // A restart in the middle too: the second attempt's state starts empty.
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileC).toStdString()},
                            {"range_start", 6 * kRigChunk},
                            {"ignore_range", true}});
    TransferRig rig(world);
    auto files = std::make_shared<PowerCutFiles>();
    rig.files = files;
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC));
    ASSERT_TRUE(rig.waitFor(job.id, S::completed));
    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(fileBytes(kFileC)));
    EXPECT_GT(files->statesChecked, 13);
    EXPECT_GT(files->bitsChecked, 13);
    EXPECT_GT(files->listCuts, 13);
    EXPECT_GT(files->stateCuts, 13);
    EXPECT_TRUE(files->violations.empty()) << files->violations.front();
}

// The stand-in itself: a rename of a twin that was never synced is the
// fault it must see, and the order the file layer keeps is not.
TEST(DownloadPowerCut, TheStandInSeesARenameOfAnUnsyncedTwin)
{
    struct Row
    {
        const char* name;
        bool sync;
        const char* fault;
    };
    for (const Row& row :
         {Row{"write, sync, rename", true, ""}, Row{"write, rename", false, "reads back empty"}}) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        const QString list = dir.filePath(QStringLiteral("downloads.json"));
        PowerCutFiles files;
        for (const char* doc : {R"({"jobs":[]})", R"({"jobs":[1]})"}) {
            files.writeWhole(list + ".tmp", doc);
            if (row.sync)
                files.syncFile(list + ".tmp");
            files.replace(list + ".tmp", list);
        }
        if (*row.fault == 0) {
            EXPECT_TRUE(files.violations.empty());
        } else {
            ASSERT_FALSE(files.violations.empty());
            EXPECT_NE(files.violations.front().find(row.fault), std::string::npos)
                << files.violations.front();
        }
    }
}

} // namespace
} // namespace ombla::test
