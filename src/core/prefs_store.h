#pragma once

#include "core/prefs.h"

#include <QString>

#include <functional>
#include <optional>

namespace ombla {

// A new random identity for this installation (UUID version 4).
QString randomDeviceId();

// Reads and writes "prefs.json".
class PrefsStore
{
public:
    explicit PrefsStore(QString path, std::function<QString()> newDeviceId = randomDeviceId);

    // The preferences on disk (or their temporary copy). When the file holds
    // no usable device identity, or cannot be read at all, the result is
    // written back at once so the identity and the defaults are on disk; a
    // file that cannot be read is first kept aside as
    // "prefs.json.broken-<UTC time>" so nothing is lost without a trace.
    AppPrefs load() const;
    // Writes the preferences, flushed. Never throws: a failed save leaves
    // the previous file in place and is only logged.
    void save(const AppPrefs& prefs) const;

    const QString& path() const { return m_path; }
    // Two stores of one file are the same store, so rebuilding the entry
    // for an unchanged folder does not reload the preferences.
    bool operator==(const PrefsStore& other) const { return m_path == other.m_path; }

private:
    void keepBrokenAside() const;

    QString m_path;
    std::function<QString()> m_newDeviceId;
};

} // namespace ombla
