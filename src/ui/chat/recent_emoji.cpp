/*
 * Rebuilds the recent emoji on a copy, removing before prepending so that a repeat moves to the
 * front, then publishes it with one setState().
 */
#include "ui/chat/recent_emoji.h"

namespace ombla {

void RecentEmojiNotifier::used(const QString& text)
{
    if (text.isEmpty())
        return;
    QStringList next = state();
    next.removeAll(text);
    next.prepend(text);
    if (next.size() > kMost)
        next.resize(kMost);
    setState(next);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<RecentEmojiNotifier> recentEmojiProvider("recentEmojiProvider");

} // namespace ombla

#include "moc_recent_emoji.cpp"
