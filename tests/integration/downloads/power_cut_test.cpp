// A cut of the power at any moment of a download: the disk keeps only what
// was synced. The file layer below records every step; replaying them, no
// chunk-state file that could survive a cut may claim a chunk whose bytes
// could be lost with it.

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

class PowerCutFiles final : public TransferFiles
{
public:
    std::shared_ptr<TransferFiles> real = TransferFiles::real();
    int statesChecked = 0;
    int bitsChecked = 0;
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
    void writeState(const QString& p, const QByteArray& bytes) override
    {
        // From here on this state is what a cut leaves: every chunk it
        // calls done must already be on the disk.
        const auto state = json::parse(bytes);
        QString part = p;
        part.chop(QStringLiteral(".state").size());
        if (state) {
            const std::lock_guard lock(m_lock);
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
        real->writeState(p, bytes);
    }
    void replace(const QString& f, const QString& t) override { real->replace(f, t); }
    bool remove(const QString& p) override
    {
        const std::lock_guard lock(m_lock);
        ++m_removes;
        m_pending.erase(p);
        m_durable.erase(p);
        return real->remove(p);
    }
    qint64 sizeOf(const QString& p) override { return real->sizeOf(p); }
    std::optional<QByteArray> read(const QString& p) override { return real->read(p); }

private:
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
};

TEST(DownloadPowerCut, NoChunkIsClaimedBeforeItsBytesAreSynced)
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
    EXPECT_TRUE(files->violations.empty()) << files->violations.front();
}

} // namespace
} // namespace ombla::test
