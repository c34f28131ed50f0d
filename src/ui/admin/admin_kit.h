#pragma once

#include "api/admin_error_text.h"

#include <QColor>
#include <QDateTime>
#include <QObject>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// How long ago a moment was, in short English: "just now" under two
// minutes (and for a moment in the future), then minutes, hours and days,
// each truncated; "never" without a moment.
QString agoLabel(const std::optional<QDateTime>& time, const QDateTime& now);
QString agoLabel(const std::optional<QDateTime>& time);

// Where admin writes report their outcome: an item placed inside a screen
// (the admin panel has one) that the screen draws as a snack bar.
class AdminSnackHost : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    using QQuickItem::QQuickItem;
    Q_INVOKABLE void show(const QString& text) { Q_EMIT message(text); }

    // The host nearest to the context item: the item itself, or a host
    // among the children of the item or of one of its ancestors.
    static AdminSnackHost* of(QObject* context);

Q_SIGNALS:
    void message(const QString& text);
};

// Runs one admin write and reports the outcome in the context's snack bar:
// done (when given) on success, the failure's sentence otherwise. The host
// is found before the write starts, so the outcome still shows when the
// page that started it is rebuilt meanwhile. Never throws; true on success.
QCoro::Task<bool> runAdmin(QObject* context, std::function<QCoro::Task<void>()> action,
                           QString done = {});

// The kit's rules for the admin views: AdminKit.errorText(watch), ...
class AdminKit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // adminErrorText of an EntryWatch's failure; empty without one.
    Q_INVOKABLE QString errorText(QObject* watch) const;
    // agoLabel of a date (undefined or an invalid date: "never").
    Q_INVOKABLE QString ago(const QVariant& time) const;
    // "Owner", "Admin", "Member", "Guest" by wire name.
    Q_INVOKABLE QString roleLabel(const QString& role) const;
    // The chip's colours; admin follows the accent passed in.
    Q_INVOKABLE QColor roleColor(const QString& role, const QColor& accent) const;
    Q_INVOKABLE QColor roleLabelColor(const QString& role) const;
    // A User's name for NameWithLabel: the display name, else the username.
    Q_INVOKABLE QString userName(const QVariant& user) const;
    // The user's label, or an empty text without one.
    Q_INVOKABLE QString userLabel(const QVariant& user) const;
};

} // namespace ombla
