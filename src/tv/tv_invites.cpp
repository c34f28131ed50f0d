// The entries this header declares, defined once.
#include "tv/tv_invites.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TvInvitesController>>
    tvInvitesProvider("tvInvitesProvider", [](reg::Ref& ref) {
        auto invites = std::make_shared<TvInvitesController>();
        ref.onDispose([invites]() { invites->stop(); });
        return invites;
    });

const reg::ValueProvider<QList<TvInviteEntry>>
    tvInviteEntriesProvider("tvInviteEntriesProvider",
                            [](reg::Ref&) { return QList<TvInviteEntry>{}; });

} // namespace ombla
