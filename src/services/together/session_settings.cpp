/*
 * Derives the settings everyone shares from the current session, and sends the host's changes to
 * the server. The session that comes back goes into the together controller, and the settings
 * provider reads them from there. Nothing is kept here, so a failed change leaves the settings as
 * they were.
 */
#include "services/together/session_settings.h"

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "services/together/together_controller.h"

namespace ombla {

models::SessionSettings buildSessionSettings(reg::Ref& ref)
{
    return ref.watch(togetherProvider, [](const TogetherState& s) {
        return s.session ? models::groupSession::settings(*s.session) : models::SessionSettings{};
    });
}

// With only reactionsMuted set to true the body is {"reactions":"muted"}; an empty change gives an
// empty object.
Json settingsBody(const SettingsChange& change)
{
    Json body = Json::object();
    if (change.control)
        body["control"] = json::str(models::wireName(*change.control));
    if (change.reactionsMuted)
        body["reactions"] = *change.reactionsMuted ? "muted" : "on";
    if (change.soundboardOn)
        body["soundboard"] = *change.soundboardOn ? "on" : "off";
    // Sends an explicit null, because leaving the key out would mean no change to the theme.
    if (change.clearTheme)
        body["theme"] = nullptr;
    else if (change.theme)
        body["theme"] = json::str(*change.theme);
    return body;
}

QCoro::Task<std::optional<QString>> saveSessionSettings(reg::Registry* registry,
                                                        SettingsChange change)
{
    const auto& session = registry->holder(togetherProvider).state().session;
    if (!session)
        co_return std::nullopt;
    // Copied because the current session may change during the request, and the check after the
    // await needs the id it was sent for.
    const QString id = session->id;
    const auto api = registry->read(serviceApiProvider);
    try {
        const models::TogetherSession answer =
            co_await api->togetherSettings(id, settingsBody(change));
        // A late answer must not make a session the user has left current
        // again: it is applied only while it is still the one it was for.
        auto& together = registry->holder(togetherProvider);
        if (together.state().session && together.state().session->id == id)
            together.applySession(answer);
        co_return std::nullopt;
    } catch (const ApiException& e) {
        // Tested first, since the comparison below dereferences the status.
        if (!e.status())
            co_return kSettingsOffline;
        if (*e.status() == 403)
            co_return kSettingsHostOnly;
        co_return kSettingsFailed;
    }
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<models::SessionSettings> sessionSettingsProvider("sessionSettingsProvider",
                                                                          buildSessionSettings);

} // namespace ombla
