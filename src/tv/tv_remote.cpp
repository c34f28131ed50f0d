#include "tv/tv_remote.h"

#include "tv/tv_player.h"

namespace ombla {

namespace {

std::optional<double> _number(const Json& command, const char* key)
{
    const auto it = command.find(key);
    if (it == command.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

std::optional<QString> _text(const Json& command, const char* key)
{
    const auto it = command.find(key);
    if (it == command.end() || !it->is_string())
        return std::nullopt;
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

bool handleCompanionCommand(TvPlayerBridge* bridge, const Json& command)
{
    if (!bridge || !command.is_object())
        return false;
    const QString action = _text(command, "action").value_or(QString());
    if (action == QLatin1String("toggle")) {
        bridge->toggle();
        return true;
    }
    if (action == QLatin1String("play")) {
        bridge->play();
        return true;
    }
    if (action == QLatin1String("pause")) {
        bridge->pause();
        return true;
    }
    if (action == QLatin1String("seek")) {
        if (const auto delta = _number(command, "delta_s")) {
            bridge->seekBy(*delta);
            return true;
        }
        if (const auto position = _number(command, "position_s")) {
            bridge->seekTo(*position);
            return true;
        }
        return false;
    }
    if (action == QLatin1String("volume")) {
        std::optional<double> delta = _number(command, "delta");
        if (!delta)
            delta = _number(command, "delta_s");
        bridge->volume(delta, _number(command, "level"));
        return true;
    }
    if (action == QLatin1String("track")) {
        const auto kind = _text(command, "kind");
        if (!kind)
            return false;
        bridge->track(*kind, _text(command, "value"));
        return true;
    }
    return false;
}

TvRemote::TvRemote(reg::Registry* registry, std::function<QString()> screen)
    : m_registry(registry), m_screen(std::move(screen))
{}

void TvRemote::handle(const Json& command)
{
    if (!m_registry || !command.is_object())
        return;
    const std::shared_ptr<TvPlayerBridge> bridge = m_registry->read(tvPlayerProvider);
    if (!bridge)
        return;
    const QString action = _text(command, "action").value_or(QString());
    if (action == QLatin1String("play")) {
        if (!command.contains("media_file_id"))
            bridge->play();
    } else if (action == QLatin1String("pause")) {
        bridge->pause();
    } else if (action == QLatin1String("toggle")) {
        bridge->toggle();
    } else if (action == QLatin1String("seek")) {
        if (const auto delta = _number(command, "delta_s"))
            bridge->seekBy(*delta);
        if (const auto position = _number(command, "position_s"))
            bridge->seekTo(*position);
    } else if (action == QLatin1String("track")) {
        if (const auto kind = _text(command, "kind"))
            bridge->track(*kind, _text(command, "value"));
    } else if (action == QLatin1String("volume")) {
        bridge->volume(_number(command, "delta"), _number(command, "level"));
    }
}

void TvRemote::start(std::function<void(TvAction)> onAction)
{
    m_onAction = std::move(onAction);
}

void TvRemote::stop()
{
    m_onAction = nullptr;
}

Json TvRemote::currentState() const
{
    Json out = Json::object();
    // Couch profiles come with TV mode's profiles; until then no profile.
    out["profile"] = nullptr;
    out["screen"] = m_screen ? m_screen().toStdString() : std::string();
    if (!m_registry)
        return out;
    if (const auto bridge = m_registry->read(tvPlayerProvider)) {
        const Json status = bridge->status();
        for (auto it = status.begin(); it != status.end(); ++it)
            out[it.key()] = it.value();
    }
    return out;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TvRemote>>
    tvRemoteProvider("tvRemoteProvider", [](reg::Ref& ref) {
        auto remote = std::make_shared<TvRemote>(&ref.registry());
        ref.onDispose([remote]() { remote->stop(); });
        return remote;
    });

} // namespace ombla
