#pragma once

// The Integrations page's cards for QML: their texts (IntegrationsViews),
// the download-manager card's and the mail form's own steps (ArrCardState,
// SmtpFormState) and the page's one-shot writes (IntegrationsActions).
// Every answer that comes back after its card has gone is dropped: the
// states die with their cards and each step re-checks itself after an
// await.

#include "core/json.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

struct ArrEdits;
struct SmtpEdits;

class IntegrationsViews : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString serviceName(const QString& service) const;
    Q_INVOKABLE QString addressHint(const QString& service) const;
    // The title row's status of a connection (undefined: none).
    Q_INVOKABLE QString arrStatus(const QVariant& connection) const;
    Q_INVOKABLE bool arrConnected(const QVariant& connection) const;
    Q_INVOKABLE QString savedHint(bool saved) const;
    // The card key: "arr-radarr-" and the saved address, or "null".
    Q_INVOKABLE QString arrCardKey(const QString& service, const QVariant& connection) const;
    // The saved mapping rows as [[arr, server], ...].
    Q_INVOKABLE QVariantList savedMappings(const QVariant& connection) const;
    Q_INVOKABLE QString webhookAddress(const QVariant& integrations,
                                       const QString& serverUrl) const;

    // Request profiles.
    Q_INVOKABLE QVariantList profiles(const QVariant& list) const;
    // The editor's starting values for a profile (undefined: a new one).
    Q_INVOKABLE QVariantMap profileStart(const QVariant& profile) const;
    // The body the editor closes with, or undefined while the name is blank.
    Q_INVOKABLE QVariant profileBody(const QVariantMap& edits) const;
    Q_INVOKABLE QVariantList availabilityChoices() const;
    Q_INVOKABLE QVariantList monitorChoices() const;
    // [{id, name}] and the folder paths of an options value (empty before one).
    Q_INVOKABLE QVariantList qualityChoices(const QVariant& options) const;
    Q_INVOKABLE QStringList folderChoices(const QVariant& options) const;
    // The typed quality id: a whole number, or undefined.
    Q_INVOKABLE QVariant typedQuality(const QString& text) const;

    // Mail.
    Q_INVOKABLE QVariantMap smtpStart(const QVariant& settings) const;
    Q_INVOKABLE QString smtpStatus(const QVariant& settings) const;
    Q_INVOKABLE QString smtpFormKey(const QVariant& settings) const;
    Q_INVOKABLE QVariantList securityChoices() const;
    Q_INVOKABLE QVariantMap gmailPreset(const QVariantMap& edits) const;
    Q_INVOKABLE QString pendingLine(const QVariant& log) const;
    // [{sent, subject, subtitle}] of the log's entries.
    Q_INVOKABLE QVariantList emailEntries(const QVariant& log) const;
};

// What a card with a test keeps: its result line (text and whether it
// went well) and whether a test runs. Messages go to the snack bar of the
// admin screen the card sits in.
class AdminTestedForm : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the forms' states")
    Q_PROPERTY(QObject* context MEMBER m_context)
    Q_PROPERTY(QString result READ result NOTIFY resultChanged)
    Q_PROPERTY(bool resultOk READ resultOk NOTIFY resultChanged)
    Q_PROPERTY(bool testing READ testing NOTIFY testingChanged)
public:
    using QObject::QObject;
    QString result() const { return m_result; }
    bool resultOk() const { return m_resultOk; }
    bool testing() const { return m_testing; }

Q_SIGNALS:
    void resultChanged();
    void testingChanged();

protected:
    void setResult(const QString& text, bool ok);
    void setTesting(bool on);

    QPointer<QObject> m_context;

private:
    QString m_result;
    bool m_resultOk = false;
    bool m_testing = false;
};

// One download-manager card's steps.
class ArrCardState : public AdminTestedForm
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString service MEMBER m_service)
public:
    using AdminTestedForm::AdminTestedForm;

    // `edits`: {url, key, web, enabled, maps: [[arr, server], ...]};
    // `connection`: the saved one, or undefined.
    Q_INVOKABLE void save(const QVariantMap& edits, const QVariant& connection);
    Q_INVOKABLE void test(const QVariantMap& edits);
    // After the confirmation.
    Q_INVOKABLE void remove();

private:
    static QCoro::Task<void> runSave(QPointer<ArrCardState> self, QString service, Json body);
    static QCoro::Task<void> runTest(QPointer<ArrCardState> self, QString service, Json body);
    static QCoro::Task<void> runRemove(QPointer<ArrCardState> self, QString service);

    QString m_service;
};

// The mail form's steps; `testing` is on while a test mail is sent.
class SmtpFormState : public AdminTestedForm
{
    Q_OBJECT
    QML_ELEMENT
public:
    using AdminTestedForm::AdminTestedForm;

    // `edits`: {enabled, host, port, security, username, password,
    // fromName, fromAddress}.
    Q_INVOKABLE void save(const QVariantMap& edits);
    Q_INVOKABLE void test(const QVariantMap& edits, const QString& to);
    Q_INVOKABLE void remove();

private:
    static QCoro::Task<void> runSave(QPointer<SmtpFormState> self, Json body);
    static QCoro::Task<void> runTest(QPointer<SmtpFormState> self, Json body);
    static QCoro::Task<void> runRemove(QPointer<SmtpFormState> self);
};

// The page's writes that need no card state; each answers whether it wrote.
class IntegrationsActions : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // A new profile without an id (0), else a change of that profile.
    Q_INVOKABLE QCoro::QmlTask saveProfile(QObject* context, qint64 id, const QVariant& body);
    Q_INVOKABLE QCoro::QmlTask deleteProfile(QObject* context, qint64 id);
    Q_INVOKABLE QCoro::QmlTask rotateWebhook(QObject* context);
    // The address goes on the clipboard.
    Q_INVOKABLE void copyText(const QString& text) const;
    Q_INVOKABLE void refreshEmailLog() const;
    // A message in the snack bar of the admin screen the context sits in.
    Q_INVOKABLE void say(QObject* context, const QString& text) const;
};

// The QML edits as the rules take them.
ArrEdits arrEditsFrom(const QVariantMap& edits);
SmtpEdits smtpEditsFrom(const QVariantMap& edits);

} // namespace ombla
