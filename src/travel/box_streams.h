#pragma once

#include "downloads/download_job.h"
#include "registry/registry.h"

#include <memory>
#include <optional>

namespace ombla {

// The files the travel box streams to this device while a trip route is
// active: a completed job whose path is the box's playback address.
class BoxStreams
{
public:
    virtual ~BoxStreams() = default;
    virtual std::optional<DownloadJob> jobFor(qint64 mediaFileId) const = 0;
};

// Streams nothing: no trip route plays through a box yet.
class NoBoxStreams final : public BoxStreams
{
public:
    std::optional<DownloadJob> jobFor(qint64) const override { return std::nullopt; }
};

inline const reg::ValueProvider<std::shared_ptr<BoxStreams>>
    boxStreamsProvider("boxStreamsProvider", [](reg::Ref&) -> std::shared_ptr<BoxStreams> {
        return std::make_shared<NoBoxStreams>();
    });

} // namespace ombla
