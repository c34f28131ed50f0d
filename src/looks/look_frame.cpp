/*
 * Keeps the account's look on disk and turns changes of it into palette swaps. SavedLookNotifier
 * reads and writes the file, appLookProvider passes its state on, and LookFrameController listens
 * there, replaces the shared palette and marks the swap until the next frame has passed.
 */
#include "looks/look_frame.h"

#include "core/json_file.h"
#include "core/next_frame.h"
#include "state/paths_entries.h"

#include <QPointer>

namespace ombla {

QString SavedLookNotifier::fileFor(const QString& accountBase)
{
    return joinPath(accountBase, QStringLiteral("looks.json"));
}

AppLook SavedLookNotifier::build(reg::Ref& ref)
{
    m_path = fileFor(ref.watch(accountPathsProvider).accountBase());
    try {
        const auto saved = JsonFile::readSync(m_path);
        // No saved value gives the default look, and so does a read or parse that throws.
        return saved ? AppLook::fromJson(*saved) : AppLook{};
    } catch (...) {
        return {};
    }
}

void SavedLookNotifier::update(const std::function<AppLook(const AppLook&)>& change)
{
    const AppLook next = change(state());
    // Set before the write, so a write that throws can't hold the new look back.
    setState(next);
    try {
        JsonFile::writeSync(m_path, next.toJson());
    } catch (...) {
        // A read-only folder or a full disk: the look stays in memory.
    }
}

void SavedLookNotifier::updateLook(const QVariantMap& change)
{
    // Tells a key left out (nullopt) from one that is there, even with an empty text, which still
    // goes to parse.
    auto text = [&](const char* key) -> std::optional<QString> {
        const QString k = QString::fromLatin1(key);
        return change.contains(k) ? std::optional<QString>(change.value(k).toString())
                                  : std::nullopt;
    };
    const auto theme = text("theme");
    const auto accent = text("accent");
    const auto icon = text("icon");
    update([&](const AppLook& look) {
        return look.copyWith(theme ? std::optional(appTheme::parse(theme)) : std::nullopt,
                             accent ? std::optional(appAccent::parse(accent)) : std::nullopt,
                             icon ? std::optional(appIcon::parse(icon)) : std::nullopt);
    });
}

LookFrame LookFrameController::build(reg::Ref& ref)
{
    LookPalette::setCurrent(ref.read(appLookProvider).palette());
    // Listened to, not watched: a change goes through onLook, which carries the swap count on from
    // the current state.
    ref.listen(appLookProvider, [this](const std::optional<AppLook>& previous,
                                       const AppLook& next) { onLook(previous, next); });
    return {};
}

void LookFrameController::onLook(const std::optional<AppLook>& previous, const AppLook& next)
{
    // A new icon alone leaves the colours as they are.
    if (previous && previous->theme == next.theme && previous->accent == next.accent)
        return;
    // The palette goes first, so whoever reacts to the new state already reads the new colours.
    LookPalette::setCurrent(next.palette());
    const LookFrame swapped{state().count + 1, true};
    setState(swapped);
    QPointer<LookFrameController> self(this);
    afterNextFrame([self, swapped]() {
        // A second swap may come before the frame does. If the count went from 4 to 5 meanwhile,
        // the callback of swap 4 finds another state and leaves the flag to the callback of swap
        // 5.
        if (!self || !self->mounted() || self->state() != swapped)
            return;
        self->setState(LookFrame{swapped.count, false});
    });
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<SavedLookNotifier> savedLookProvider("savedLookProvider");

const reg::ValueProvider<AppLook> appLookProvider("appLookProvider", [](reg::Ref& ref) {
    return ref.watch(savedLookProvider);
});

const reg::StateProvider<LookFrameController> lookFrameProvider("lookFrameProvider");

} // namespace ombla

#include "moc_look_frame.cpp"
