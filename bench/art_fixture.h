#pragma once

// The artwork disk cache of a view benchmark: a folder of its own in a
// temporary directory, made the process's cache for as long as it lives,
// into which the benchmark saves its pictures as the server would have sent
// them.

#include "ui/art_cache.h"

#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <initializer_list>
#include <memory>
#include <stdexcept>

namespace ombla::bench {

class ArtFixture
{
public:
    ArtFixture()
    {
        const QString folder = m_dir.filePath(QStringLiteral("art-cache"));
        QDir().mkpath(folder);
        m_cache = std::make_unique<DiskArtCache>(DiskArtCache::Options{
            nullptr, nullptr, folder, []() { return QStringLiteral("http://127.0.0.1:9"); }});
        DiskArtCache::setInstance(m_cache.get());
    }
    ~ArtFixture() { DiskArtCache::setInstance(nullptr); }
    ArtFixture(const ArtFixture&) = delete;
    ArtFixture& operator=(const ArtFixture&) = delete;

    // The picture of a server path, at each of these widths and at the
    // server width each of them is asked for by.
    void save(const QString& path, const QImage& image, std::initializer_list<int> widths)
    {
        for (const int w : widths) {
            for (const int at : {w, art::bucket(w)}) {
                if (!image.save(m_cache->filePath(path, at), "PNG"))
                    throw std::runtime_error("cannot write a picture into the art cache");
            }
        }
    }

    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<DiskArtCache> m_cache;
};

} // namespace ombla::bench
