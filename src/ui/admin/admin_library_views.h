#pragma once

// The library, title editor, schedule and collections pages' rules and
// writes for QML: LibraryViews.nameWithYear(card), LibraryActions.match(...).

#include "api/models/catalog_models.h"
#include "registry/registry.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>

#include <qcoro/qcoroqmltask.h>

namespace ombla {

// A title of a collection card, read by id; a failed read leaves the card
// with its "#<id>" stand-in.
QCoro::Task<models::TitleCard> loadCollectionCard(reg::Ref ref, qint64 titleId);
extern const reg::AsyncFamily<models::TitleCard, qint64> collectionCardProvider;

// Runs one write through runAdmin and, when it succeeded (or also when it
// failed, for writes that may have landed in part), makes the views read
// what it changed.
QCoro::Task<bool> writeThenRefetch(QPointer<QObject> context,
                                   std::function<QCoro::Task<void>()> action, QString done,
                                   std::function<void()> refetch, bool evenOnFailure = false);

class LibraryViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // "<name> (<year>)" of a card, a candidate or a detail.
    Q_INVOKABLE QString nameWithYear(const QString& name, const QVariant& year) const;
    Q_INVOKABLE QString fixMatchQuery(const QString& name) const;
    Q_INVOKABLE QString foldersTooltip(const QStringList& folders) const;
    Q_INVOKABLE QString editorSubtitle(const QVariant& folderPath,
                                       const QStringList& folders) const;
    Q_INVOKABLE QString lockedLabel(const QString& field) const;

    Q_INVOKABLE QString kindLabel(const QString& kind) const;
    Q_INVOKABLE QString scheduleTitle(const QVariant& entry) const;
    Q_INVOKABLE QString scheduleSubtitle(const QVariant& entry) const;
    // The row's "MMM d\nh:mm a" and the dialog's "EEE d MMM y · h:mm a",
    // both in local time.
    Q_INVOKABLE QString scheduleRowDate(const QDateTime& date) const;
    Q_INVOKABLE QString scheduleDialogDate(const QDateTime& date) const;
    Q_INVOKABLE QDateTime proposedStart() const;
    // The picked day at the picked time (minutes after midnight), or at
    // the current one's hour and minute when `minutes` is undefined (its
    // picker was cancelled).
    Q_INVOKABLE QDateTime withPickedDay(const QDateTime& current, const QDate& day,
                                        const QVariant& minutes) const;

    Q_INVOKABLE QString fileLine(const QString& quality, double bytes) const;
    Q_INVOKABLE QString subtitleTitle(const QVariant& subtitle) const;
    Q_INVOKABLE QString subtitleOrigin(const QVariant& subtitle) const;
};

// The writes of these pages. Each goes through runAdmin with the context
// item, so the outcome shows in the admin screen's snack bar, refetches
// what it changed, and answers true on success.
class LibraryActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Library and fix-match.
    Q_INVOKABLE QCoro::QmlTask refreshTitle(QObject* context, double titleId, const QString& name);
    // The candidates, or undefined when the search failed.
    Q_INVOKABLE QCoro::QmlTask tmdbSearch(QObject* context, const QString& query,
                                          const QString& kind);
    Q_INVOKABLE QCoro::QmlTask match(QObject* context, double titleId, const QVariant& candidate);

    // Title editor.
    Q_INVOKABLE QCoro::QmlTask refreshEditor(QObject* context, double titleId);
    // Sends only the changed fields; nothing at all (and false) when none
    // changed.
    Q_INVOKABLE QCoro::QmlTask saveDetails(QObject* context, const QVariant& detail,
                                           const QString& name, const QString& year,
                                           const QString& tagline, const QString& overview);
    Q_INVOKABLE QCoro::QmlTask unlock(QObject* context, double titleId, const QString& field);

    // Collections.
    Q_INVOKABLE QCoro::QmlTask createCollection(QObject* context, const QString& name,
                                                const QString& note);
    Q_INVOKABLE QCoro::QmlTask renameCollection(QObject* context, double id, const QString& name,
                                                const QString& note);
    Q_INVOKABLE QCoro::QmlTask deleteCollection(QObject* context, double id);
    // Moves the collection at `index` by `delta` and writes every sort
    // that changed, one after the other.
    Q_INVOKABLE QCoro::QmlTask moveCollection(QObject* context, const QVariant& collections,
                                              int index, int delta);
    // "remove", "left" or "add" (with `titleId`) on the collection's items.
    Q_INVOKABLE QCoro::QmlTask editItems(QObject* context, const QVariant& collection,
                                         const QString& how, int index, double titleId);

    // Schedule: a draft {kind, date, titleId, name, note, autoQueue}, for
    // a new entry when `entry` is undefined.
    Q_INVOKABLE QCoro::QmlTask saveSchedule(QObject* context, const QVariant& entry,
                                            const QVariant& draft);
    Q_INVOKABLE QCoro::QmlTask deleteSchedule(QObject* context, double id);
};

} // namespace ombla
