#pragma once

#include "registry/registry.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Saves artwork on disk so it shows without the server, and hands its
// bytes to code that draws it elsewhere. The artwork cache belongs to the
// views, above the services that want pictures kept for offline use or
// shared, so those reach it through this entry.
class ArtPrefetcher
{
public:
    virtual ~ArtPrefetcher() = default;
    // Makes sure the artwork at that width is on disk: true when it was or
    // now is, false on any failure. Never throws.
    virtual QCoro::Task<bool> prefetch(QString path, int width) = 0;
    // The file on disk that holds the bytes at path (fetched first when
    // needed), when there are some and at most maxBytes of them; none
    // otherwise. Never throws.
    virtual QCoro::Task<std::optional<QString>> keptFile(QString path, qint64 maxBytes) = 0;
    // The bytes of the artwork at that width, from disk or the server; none
    // when there are none or on any failure. Never throws.
    virtual QCoro::Task<std::optional<QByteArray>> bytes(QString path, int width) = 0;
};

// None until start-up puts the process-wide artwork cache in (ui's
// artPrefetchOverride); nothing is saved without one.
extern const reg::ValueProvider<std::shared_ptr<ArtPrefetcher>> artPrefetchProvider;

} // namespace ombla
