#pragma once

// What the Integrations page sends and says: the download-manager cards,
// the request profile editor, and the mail form. The bodies are built here
// (key order matters to the server's record and to people reading it), so
// the views only hold the typed texts.

#include "admin/admin_entries.h"
#include "api/models/settings_models.h"
#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

namespace ombla {

// The provider preset's mail submission host (a build setting).
QString gmailSmtpHost();
// Shown in a secret's field when the server holds one.
inline constexpr const char* kSavedSecretHint = "saved ✓ (leave empty to keep)";

// "Radarr" for "radarr", "Sonarr" for anything else.
QString arrServiceName(const QString& service);
// An example home-network address with the service's usual port.
QString arrAddressHint(const QString& service);
// "Not connected", "Connected · v5.2", "Error: …" or "Saved".
QString arrStatusText(const std::optional<models::ArrConnection>& connection);

// The unsaved edits of one download-manager card.
struct ArrEdits
{
    QString url;
    QString key;
    QString web;
    bool enabled = true;
    // (download manager's path, this server's path) per row, in row order.
    QList<std::pair<QString, QString>> maps;
};

// Why Save does not send, or none when it may.
std::optional<QString> arrSaveProblem(const QString& service, const ArrEdits& edits,
                                      const std::optional<models::ArrConnection>& saved);
Json arrSaveBody(const ArrEdits& edits);
Json arrTestBody(const ArrEdits& edits);
// The result line of a test reply and whether it connected.
std::pair<QString, bool> arrTestResult(const QString& service, const Json& reply);

// The request profile editor's values.
struct ProfileEdits
{
    bool isNew = true;
    QString name;
    QString service = QStringLiteral("radarr");
    std::optional<qint64> quality;
    QString folder;
    bool search = true;
    bool isDefault = false;
    QString availability = QStringLiteral("released");
    QString monitor = QStringLiteral("all");
};

ProfileEdits profileEditsOf(const std::optional<models::RequestProfile>& profile);
// None while the name is blank: the editor stays open.
std::optional<Json> requestProfileBody(const ProfileEdits& edits);
// The profile row's title and muted subtitle.
QString profileTitle(const models::RequestProfile& profile);
QString profileSubtitle(const models::RequestProfile& profile);
// (label, wire value) of the two service choices, in shown order.
QList<std::pair<QString, QString>> availabilityChoices();
QList<std::pair<QString, QString>> monitorChoices();

// The mail form's typed values.
struct SmtpEdits
{
    bool enabled = true;
    QString host;
    QString port;
    QString security = QStringLiteral("starttls");
    QString username;
    QString password;
    QString fromName;
    QString fromAddress;
};

SmtpEdits smtpEditsOf(const models::SmtpSettings& saved);
Json smtpFormBody(const SmtpEdits& edits);
Json smtpTestBody(const SmtpEdits& edits, const QString& to);
std::optional<QString> smtpSaveProblem(const SmtpEdits& edits);
// The form after the provider preset; nothing is saved by it.
SmtpEdits withGmailPreset(SmtpEdits edits);
// "Not set up", "Off", "Last send failed" or "On".
QString smtpStatusText(const models::SmtpSettings& saved);
std::pair<QString, bool> smtpTestResult(const Json& reply);
// (label, wire value) of the security choice.
QList<std::pair<QString, QString>> smtpSecurityChoices();

// The sent-mail card's muted lines: "3 waiting to send." (empty at 0) and
// one entry's "to · 5 min ago · error".
QString emailPendingLine(qint64 pending);
QString emailEntrySubtitle(const models::EmailLogEntry& entry, const QDateTime& now);

} // namespace ombla
