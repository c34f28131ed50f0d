#pragma once

#include "core/json.h"

#include <QColor>
#include <QDateTime>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// The log views' rules for QML (the `LogViewRules` singleton of `import
// Ombla`). Fields arrive as a JavaScript object, whose key order is kept,
// or as the JSON text of an object, which is how a C++ record hands its
// fields over without losing their order.
class LogViewRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QString monoFont READ monoFont CONSTANT)

public:
    explicit LogViewRules(QObject* parent = nullptr);

    // The first installed family of the log views' monospace list.
    QString monoFont() const { return m_monoFont; }

    Q_INVOKABLE QColor levelColor(const QString& level) const;
    Q_INVOKABLE QString levelLabel(const QString& level) const;
    // The filter row: one {label, value, key, selected} per choice; value
    // is undefined for "All", which is the selected one while `selected` is
    // undefined or null.
    Q_INVOKABLE QVariantList levelChoices(const QString& keyPrefix, const QVariant& selected) const;
    Q_INVOKABLE QString timeText(const QDateTime& time) const;
    Q_INVOKABLE bool hasFields(const QJSValue& fields) const;
    Q_INVOKABLE QString fieldSummary(const QJSValue& fields) const;
    Q_INVOKABLE QString fieldsText(const QJSValue& fields) const;
    // Puts the line's copy text (with the fields when there are any) on the
    // clipboard.
    Q_INVOKABLE void copyLine(const QString& copyText, const QJSValue& fields) const;

    // The fields as JSON, in their own order; anything but an object (or
    // the text of one) is no fields.
    static Json fieldsJson(const QJSValue& fields);

private:
    QString m_monoFont;
};

} // namespace ombla
