#pragma once

#include "api/admin_error_text.h"

// Making one invite for one person with a role, as the invite dialog does
// it: the code and the link to pass on, or the sentence of a failure.

#include "api/models/role_models.h"
#include "core/json.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// "ombla://join?code=…&server=…", the link that opens the app on the invite.
QString inviteDeepLink(const QString& code, const QString& server);

struct InviteMakerSeams
{
    std::function<QCoro::Task<Json>(QString, models::Role)> create;
    // The saved server address the link names.
    std::function<QString()> server;
};

class InviteMaker : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariant error READ error NOTIFY changed)
    Q_PROPERTY(QString code READ code NOTIFY changed)
    Q_PROPERTY(QString link READ link NOTIFY changed)
    Q_PROPERTY(QVariantList roles READ roles CONSTANT)
public:
    // Wired to the app's registry.
    explicit InviteMaker(QObject* parent = nullptr);
    InviteMaker(InviteMakerSeams seams, QObject* parent = nullptr);

    bool busy() const { return m_busy; }
    QVariant error() const { return m_error ? QVariant(*m_error) : QVariant(); }
    QString code() const { return m_code; }
    QString link() const { return m_link; }
    // {value, label} of the roles an invite can give, member first.
    QVariantList roles() const;

    // role: the wire name ("member", "guest", "admin").
    Q_INVOKABLE void create(const QString& displayName, const QString& role);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void copyLink() const;

    QCoro::Task<void> createTask(QString displayName, QString role);

signals:
    void changed();

private:
    InviteMakerSeams m_seams;
    bool m_busy = false;
    std::optional<QString> m_error;
    QString m_code;
    QString m_link;
};

} // namespace ombla
