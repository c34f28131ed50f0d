#pragma once

// What the host decides for everyone in a watch-together session: who
// controls playback, whether reactions are muted, whether the soundboard is
// allowed, and the theater theme. They live on the server and come with
// every snapshot; a change sends only what changes.

#include "api/models/circle_models.h"
#include "registry/registry.h"

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The current session's settings; the defaults without one.
models::SessionSettings buildSessionSettings(reg::Ref& ref);
extern const reg::ValueProvider<models::SessionSettings> sessionSettingsProvider;

struct SettingsChange
{
    // "None": no theme, whatever `theme` says.
    bool clearTheme = false;
    std::optional<models::ControlMode> control;
    std::optional<bool> reactionsMuted;
    std::optional<bool> soundboardOn;
    std::optional<QString> theme;
};

// The body of a change: only the keys given.
Json settingsBody(const SettingsChange& change);

inline const QString kSettingsOffline = QStringLiteral("You're offline. Try again in a moment.");
inline const QString kSettingsHostOnly = QStringLiteral("Only the host can change these.");
inline const QString kSettingsFailed = QStringLiteral("Couldn't save that.");

// Sends the change for the current session and applies the answer; the
// sentence to show when it fails, none on success or without a session.
QCoro::Task<std::optional<QString>> saveSessionSettings(reg::Registry* registry,
                                                        SettingsChange change);

} // namespace ombla
