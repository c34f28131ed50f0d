#include "state/paths_entries.h"

namespace ombla {

std::optional<QString> ActiveAccountKey::build(reg::Ref& ref)
{
    return ref.read(bootAccountKeyProvider);
}

} // namespace ombla
