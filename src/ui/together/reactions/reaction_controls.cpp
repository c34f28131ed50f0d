/*
 * Turns a title's or the account's ReactionSummary into menu, settings and question texts, and
 * runs the two service calls that change it. ReactionActions is the QML side: it unpacks the
 * summary from a QVariant, hands it to the plain functions and packs the result into a map. The
 * two actions go through coroutines that look up the service at call time and answer with a
 * sentence, so a missing service or an ApiException reaches the view as text.
 */
#include "ui/together/reactions/reaction_controls.h"

#include "api/api_exception.h"
#include "registry/registry.h"

namespace ombla {

namespace {

// An undefined, null or foreign value reads as nullopt, which the text functions below treat as
// "not known yet" rather than as zero reactions.
std::optional<ReactionSummary> summaryOf(const QVariant& v)
{
    if (!v.isValid() || v.isNull() || !v.canConvert<ReactionSummary>())
        return std::nullopt;
    return v.value<ReactionSummary>();
}

// Zero and negative ids become nullopt, which stands for all titles when clearing.
std::optional<qint64> titleOf(double titleId)
{
    return titleId > 0 ? std::optional<qint64>(qint64(titleId)) : std::nullopt;
}

// Catches only ApiException; any other exception travels on to whoever awaits the task. The id is
// taken by value, so the coroutine keeps its own copy while suspended.
QCoro::Task<QVariant> clearNow(qint64 titleId)
{
    auto* registry = reg::Registry::current();
    const auto service = registry ? registry->read(reactionsServiceProvider) : nullptr;
    if (!service)
        co_return QVariant(QStringLiteral("Couldn't clear your reactions. Please try again."));
    try {
        auto call = service->clearMine(titleOf(double(titleId)));
        const qint64 deleted = co_await std::move(call);
        // The count comes from the service's answer, so the sentence can differ from the number
        // shown in the question before.
        co_return QVariant(clearedText(deleted));
    } catch (const ApiException& e) {
        co_return QVariant(clearFailedText(e));
    }
}

QCoro::Task<QVariant> hideNow(qint64 titleId, bool hide)
{
    auto* registry = reg::Registry::current();
    const auto service = registry ? registry->read(reactionsServiceProvider) : nullptr;
    const QString failed = QStringLiteral("Couldn't change that. Please try again.");
    if (!service)
        co_return QVariant(failed);
    try {
        auto call = service->setOthersHidden(titleId, hide);
        co_await std::move(call);
        // The empty string is the success signal: the view has nothing to announce.
        co_return QVariant(QString());
    } catch (const ApiException&) {
        co_return QVariant(failed);
    }
}

} // namespace

ReactionMenu reactionMenuFor(const std::optional<ReactionSummary>& summary)
{
    ReactionMenu m;
    // A title whose reactions are hidden keeps its menu even with both counts at 0, otherwise
    // there would be no way to show them again.
    if (!summary || (summary->mine == 0 && summary->others == 0 && !summary->othersHidden))
        return m;
    m.shown = true;
    m.othersHidden = summary->othersHidden;
    // With mine 0 and others 3 the menu appears, but its clear entry is disabled and says why.
    m.clearEnabled = summary->mine > 0;
    m.clearText = m.clearEnabled
                      ? QStringLiteral("Clear my reactions here (%1)").arg(summary->mine)
                      : QStringLiteral("You have no reactions here");
    m.hideText = summary->othersHidden ? QStringLiteral("Show others' reactions here")
                                       : QStringLiteral("Hide others' reactions here");
    return m;
}

// An unknown summary gets a neutral sentence, so the row doesn't claim there are no reactions
// before the count is there.
QString clearAllLine(const std::optional<ReactionSummary>& summary)
{
    if (!summary)
        return QStringLiteral("The reactions you left on movies and shows.");
    if (summary->mine > 0)
        return reactionCount(summary->mine) +
               QStringLiteral(" on movies and shows. Others see them when they watch.");
    return QStringLiteral("You haven't left any reactions.");
}

ClearQuestion clearQuestion(bool oneTitle, qint64 count)
{
    return {oneTitle ? QStringLiteral("Clear your reactions here?")
                     : QStringLiteral("Clear all your reactions?"),
            reactionCount(count) +
                QStringLiteral(" will be deleted for everyone. This can't be undone.")};
}

QString clearedText(qint64 deleted)
{
    return QStringLiteral("Cleared ") + reactionCount(deleted) + QStringLiteral(".");
}

QString clearFailedText(const ApiException& e)
{
    // No status is taken to mean that no server answered. With a status, the server's own message
    // wins and the fixed sentence fills in for an empty one.
    if (!e.status())
        return QStringLiteral("You're offline. Try again once you're connected.");
    return e.message().isEmpty() ? QStringLiteral("Couldn't clear your reactions. Please try again.")
                                 : e.message();
}

QVariantMap ReactionActions::menu(const QVariant& summary) const
{
    const ReactionMenu m = reactionMenuFor(summaryOf(summary));
    return {{QStringLiteral("shown"), m.shown},
            {QStringLiteral("othersHidden"), m.othersHidden},
            {QStringLiteral("clearText"), m.clearText},
            {QStringLiteral("clearEnabled"), m.clearEnabled},
            {QStringLiteral("hideText"), m.hideText}};
}

QString ReactionActions::clearAllLine(const QVariant& summary) const
{
    return ombla::clearAllLine(summaryOf(summary));
}

QVariantMap ReactionActions::question(double titleId, double count) const
{
    // Same test as in clearMine, so the question names the scope that the action will then clear.
    const ClearQuestion q = clearQuestion(titleId > 0, qint64(count));
    return {{QStringLiteral("title"), q.title}, {QStringLiteral("message"), q.message}};
}

QCoro::QmlTask ReactionActions::clearMine(double titleId)
{
    // QML numbers arrive as double, which holds whole ids exactly up to 2^53. A 0 passed on here
    // becomes nullopt again in clearNow.
    return clearNow(titleId > 0 ? qint64(titleId) : 0);
}

QCoro::QmlTask ReactionActions::setOthersHidden(double titleId, bool hide)
{
    return hideNow(qint64(titleId), hide);
}

} // namespace ombla

#include "moc_reaction_controls.cpp"
