#pragma once

// The emoji picked lately, newest first, shared by every picker of the app
// and kept in memory for the app's run only.

#include "registry/registry.h"

#include <QStringList>

namespace ombla {

class RecentEmojiNotifier : public reg::StateHolder<QStringList>
{
    Q_OBJECT
public:
    static constexpr int kMost = 16;
    QStringList build(reg::Ref&) override { return {}; }
    // First, without its other occurrence, at most kMost kept.
    Q_INVOKABLE void used(const QString& text);
};
extern const reg::StateProvider<RecentEmojiNotifier> recentEmojiProvider;

} // namespace ombla
