/*
 * Gathers the private texts that the crash scrubber replaces, each paired with its placeholder.
 * Copies of CrashKnownValues share one state block, so the list is built afresh on each call from
 * whatever that block holds at the time. The device and folder texts come first and need no
 * registry; those from the preferences follow once one is attached.
 */
#include "state/crash_known_values.h"

#include "core/crash_reporting.h"
#include "core/prefs.h"
#include "registry/registry.h"
#include "state/prefs_entries.h"

#include <QDir>
#include <QUrl>

namespace ombla {

namespace {

void add(std::vector<KnownValue>& out, const char* replacement, const QString& value)
{
    // Unset values arrive here as empty strings, and an empty search text would match everywhere.
    if (!value.isEmpty())
        out.push_back({QString::fromLatin1(replacement), value});
}

void addServer(std::vector<KnownValue>& out, const QString& address)
{
    add(out, "<server>", address);
    // The host is listed by itself too, for texts that name it without scheme or port. An address
    // without a scheme has no host in QUrl, and add drops the empty result.
    add(out, "<server>", QUrl(address).host());
}

QString userText(const Json& user, const char* key)
{
    return json::toString(json::member(user, key)).value_or(QString());
}

} // namespace

CrashKnownValues::CrashKnownValues(DeviceInfo device, QString supportFolder)
    : m_shared(std::make_shared<Shared>(Shared{std::move(device), std::move(supportFolder)}))
{}

void CrashKnownValues::attach(reg::Registry* registry)
{
    m_shared->registry = registry;
}

KnownValues CrashKnownValues::provider() const
{
    // The copy shares m_shared, so a provider handed out before attach() still sees the registry
    // set later.
    CrashKnownValues copy = *this;
    return [copy]() { return copy.values(); };
}

std::vector<KnownValue> CrashKnownValues::values() const
{
    std::vector<KnownValue> out;
    addServer(out, QString::fromLatin1(kDefaultServerUrl));
    add(out, "<redacted>", m_shared->device.name);
    add(out, "<path>", QDir::toNativeSeparators(m_shared->supportFolder));
    if (const auto home = crashReporting::homeDir()) {
        add(out, "<path>", *home);
        // The last part of the home path is usually the account name, which can turn up outside a
        // path.
        add(out, "<redacted>", QDir(*home).dirName());
    }
    reg::Registry* registry = m_shared->registry;
    if (!registry)
        return out;
    try {
        const AppPrefs prefs = registry->read(prefsProvider);
        addServer(out, prefs.serverUrl);
        add(out, "<path>", prefs.downloadDir);
        for (const RecentServer& server : prefs.recentServers) {
            addServer(out, server.url);
            add(out, "<redacted>", server.name);
        }
        if (prefs.cachedUser && prefs.cachedUser->is_object()) {
            add(out, "<redacted>", userText(*prefs.cachedUser, "username"));
            add(out, "<redacted>", userText(*prefs.cachedUser, "display_name"));
            add(out, "<redacted>", userText(*prefs.cachedUser, "email"));
        }
    } catch (...) {
        // What was gathered so far still applies.
    }
    return out;
}

} // namespace ombla
