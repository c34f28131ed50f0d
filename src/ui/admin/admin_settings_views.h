#pragma once

// The server settings page and the usage report's cards for QML: their
// texts (AdminSettingsViews) and their writes (AdminSettingsActions), all
// of which go through one put step.

#include "core/json.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

// The page's put step: the changed keys through runAdmin with the done
// text (none: a silent success), then the settings are read again.
// True when the server took them.
QCoro::Task<bool> putAdminSettings(QObject* context, Json changes, QString done);

class AdminSettingsViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The feature switches in page order: [{name, label, on}].
    Q_INVOKABLE QVariantList features(const QVariant& settings) const;
    Q_INVOKABLE int shownNumber(double value) const;
    Q_INVOKABLE QVariantMap windowFields(const QVariant& settings) const;
    Q_INVOKABLE QString clip(const QString& text, int max) const;
    Q_INVOKABLE QString accessRequestsSubtitle(bool owner) const;
    Q_INVOKABLE QString ownerOnly() const;
    Q_INVOKABLE QString demoAbsent() const;
    // Whether the server capability entry's set holds a name.
    Q_INVOKABLE bool hasCapability(const QVariant& caps, const QString& name) const;

    // The usage report.
    Q_INVOKABLE QString usageExplanation() const;
    // The settings as read so far (undefined before the first read).
    Q_INVOKABLE bool usagePromptShown(bool owner, const QVariant& settings) const;
    Q_INVOKABLE QString usageSwitchSubtitle(bool owner, const QVariant& settings) const;
    Q_INVOKABLE bool usageSwitchOn(const QVariant& settings) const;
    Q_INVOKABLE bool usageSwitchEnabled(bool owner, const QVariant& settings) const;
    // The preview entry's report as the server sent it, key order kept;
    // empty while there is none. `watched` only makes a binding re-read.
    Q_INVOKABLE QString usagePreviewText(const QVariant& watched) const;
    // [{ok, text}] of the history entry's sends, the same way.
    Q_INVOKABLE QVariantList usageSends(const QVariant& watched) const;
    // "Couldn't load the report: " and the failure's text form.
    Q_INVOKABLE QString usagePreviewFailure(QObject* watch) const;
};

class AdminSettingsActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The put step for flags and texts that QML hands as an object.
    Q_INVOKABLE QCoro::QmlTask put(QObject* context, const QVariant& changes, const QString& done);
    // Each answers whether it wrote; a row input that does not check out
    // writes nothing (and says so only where the page does).
    Q_INVOKABLE QCoro::QmlTask saveNumber(QObject* context, const QString& key,
                                          const QString& text);
    Q_INVOKABLE QCoro::QmlTask saveText(QObject* context, const QString& key, const QString& text);
    Q_INVOKABLE QCoro::QmlTask saveFeature(QObject* context, const QString& name, bool on);
    Q_INVOKABLE QCoro::QmlTask saveDirectory(QObject* context, bool on);
    Q_INVOKABLE QCoro::QmlTask switchWindow(QObject* context, bool on, const QString& start,
                                            const QString& end);
    Q_INVOKABLE QCoro::QmlTask saveWindow(QObject* context, const QString& start,
                                          const QString& end);
    Q_INVOKABLE QCoro::QmlTask saveKey(QObject* context, const QString& key, const QString& label,
                                       const QString& text);
    // The usage report's prompt (the switch writes through put).
    Q_INVOKABLE QCoro::QmlTask shareUsageStats(QObject* context);
    Q_INVOKABLE QCoro::QmlTask dismissUsagePrompt(QObject* context);
    // The preview's "Copy": the text on the clipboard, without a message.
    Q_INVOKABLE void copy(const QString& text) const;
};

} // namespace ombla
