#pragma once

// The invitations of the other couch profiles, shown behind the TV bar's
// bell. Until they are fetched from the server the list stays empty and
// the poll only keeps its running flag, so the bell stays hidden.

#include "registry/registry.h"

#include <QList>
#include <QString>

#include <memory>

namespace ombla {

// One invitation of one couch profile.
struct TvInviteEntry
{
    QString key;
    QString profileKey;
    QString detail;
    bool operator==(const TvInviteEntry&) const = default;
};

// Polls while TV mode's inputs run; the TV root starts and stops it.
class TvInvitesController
{
public:
    void start() { m_running = true; }
    void stop() { m_running = false; }
    bool running() const { return m_running; }

private:
    bool m_running = false;
};

extern const reg::ValueProvider<std::shared_ptr<TvInvitesController>> tvInvitesProvider;

// The invitations in the order the bell's tray lists them.
extern const reg::ValueProvider<QList<TvInviteEntry>> tvInviteEntriesProvider;

} // namespace ombla
