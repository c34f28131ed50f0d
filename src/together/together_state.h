#pragma once

#include "api/models/together_models.h"
#include "registry/registry.h"

#include <optional>

namespace ombla {

// The watch-together session the user is in, as other features read it.
// Until sessions are built there is never one.
struct TogetherState
{
    std::optional<models::TogetherSession> session;
    bool operator==(const TogetherState&) const = default;
};

class TogetherController : public reg::StateHolder<TogetherState>
{
    Q_OBJECT
public:
    TogetherState build(reg::Ref&) override { return {}; }
    // Publishes the present session; the session code of a later issue
    // takes this over.
    void setSession(std::optional<models::TogetherSession> session)
    {
        setState(TogetherState{std::move(session)});
    }
};
inline const reg::StateProvider<TogetherController> togetherProvider("togetherProvider");

} // namespace ombla
