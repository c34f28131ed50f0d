#pragma once

// Taking back one's reactions and hiding other people's: the texts of the
// title page's reaction menu, the settings row and the clearing flow, and
// the actions both views call.

#include "services/together/reactions_service.h"

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>

#include <optional>

namespace ombla {

class ApiException;

// The title page's menu: nothing while the summary is missing or there is
// nothing to manage.
struct ReactionMenu
{
    bool shown = false;
    bool othersHidden = false;
    QString clearText;
    bool clearEnabled = false;
    QString hideText;
};
ReactionMenu reactionMenuFor(const std::optional<ReactionSummary>& summary);

// The settings row's grey line: loading or failed is none.
QString clearAllLine(const std::optional<ReactionSummary>& summary);

struct ClearQuestion
{
    QString title;
    QString message;
};
ClearQuestion clearQuestion(bool oneTitle, qint64 count);

// The snackbar after a clear: the count deleted, or the failure's words.
QString clearedText(qint64 deleted);
QString clearFailedText(const ApiException& e);

class ReactionActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // {shown, othersHidden, clearText, clearEnabled, hideText}; summary is
    // the entry's value, undefined while loading or failed.
    Q_INVOKABLE QVariantMap menu(const QVariant& summary) const;
    Q_INVOKABLE QString clearAllLine(const QVariant& summary) const;
    // {title, message}; titleId 0 asks about every title.
    Q_INVOKABLE QVariantMap question(double titleId, double count) const;
    // Clears the user's reactions (titleId 0: everywhere); answers the
    // snackbar's sentence.
    Q_INVOKABLE QCoro::QmlTask clearMine(double titleId);
    // Answers the snackbar's sentence on failure, else "".
    Q_INVOKABLE QCoro::QmlTask setOthersHidden(double titleId, bool hide);
};

} // namespace ombla
