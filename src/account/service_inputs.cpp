// The entries this header declares, defined once.
#include "account/service_inputs.h"

namespace ombla {

// Picks the token alone out of the sign-in state, so a change to another part of AuthState does
// not reach the services that depend on this entry.
const reg::ValueProvider<std::optional<QString>>
    serviceTokenProvider("serviceTokenProvider", [](reg::Ref& ref) {
        return ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    });

// Watched, not read, so a replaced client reaches whoever watches this entry.
const reg::ValueProvider<std::shared_ptr<OmblaApi>>
    serviceApiProvider("serviceApiProvider", [](reg::Ref& ref) { return ref.watch(apiProvider); });

const reg::ValueProvider<std::optional<Json>>
    serviceMeAnswerProvider("serviceMeAnswerProvider",
                            [](reg::Ref& ref) { return ref.watch(meAnswerProvider); });

} // namespace ombla
