#pragma once

#include "core/json.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace ombla {

// A text that may occur in reports and the placeholder that takes its
// place ("<server>", "<path>", "<redacted>").
struct KnownValue
{
    QString replacement;
    QString value;
};

// Asked afresh for every scrubbed text, so the list follows sign-in and
// setting changes.
using KnownValues = std::function<std::vector<KnownValue>()>;

// Removes from crash events and breadcrumbs everything that could tell who
// the user is, where the household lives or which server it uses. What it
// cannot make sense of it replaces rather than keeps.
class CrashScrubber
{
public:
    explicit CrashScrubber(KnownValues knownValues = {});

    // The scrubbed event. Throws std::invalid_argument when the event is not
    // a JSON object; such an event is dropped, never sent as it is.
    Json event(const Json& event) const;
    // The scrubbed breadcrumb, or nothing to drop it.
    std::optional<Json> breadcrumb(const std::optional<Json>& crumb) const;
    QString text(const QString& s) const;

    // The path of an address with its variable segments as "{id}".
    static QString urlPath(const QString& s);
    // A file path reduced to "<path>/" and its last segment.
    static QString pathOnly(const QString& s);
    static bool isPlaceholderOnly(const QString& s);

private:
    Json walk(const Json& value, const QString& key) const;
    std::optional<Json> crumbJson(const Json& map) const;
    Json crumbData(const Json& map) const;

    KnownValues m_knownValues;
};

} // namespace ombla
