#pragma once

#include "api/admin_error_text.h"

#include "core/async.h"
#include "core/json.h"
#include "growth/rendezvous.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <exception>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// How the approval dialog was opened; every field is optional.
struct LinkApproveArgs
{
    std::optional<QString> code;
    std::optional<QString> deviceName;
    // The server the code's link named, when it is not the one this app uses.
    std::optional<QString> otherServer;
    std::optional<LinkRendezvous> rendezvous;
};

struct LinkApproveSeams
{
    std::function<QCoro::Task<Json>(QString code)> lookup;
    std::function<QCoro::Task<void>(QString code)> approve;
    std::function<QCoro::Task<RendezvousAnswer>(LinkRendezvous link, QString server)> rendezvous;
    // The server address of the preferences.
    std::function<QString()> server;
    // The signed-in user's display name, else the username, else "you".
    std::function<QString()> who;
};

// The approving device's side: takes a code (typed, from a link or from a
// TV), shows whose device it is and signs it in.
class LinkApproveFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY changed)
    Q_PROPERTY(QVariant deviceName READ qmlDeviceName NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QVariant error READ qmlError NOTIFY changed)
    Q_PROPERTY(bool approved READ approved NOTIFY changed)
    Q_PROPERTY(QString question READ question NOTIFY changed)
    Q_PROPERTY(QString doneLine READ doneLine NOTIFY changed)
    Q_PROPERTY(QString nextLabel READ nextLabel NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
public:
    static inline const QString kTitle = QStringLiteral("Sign in another device");
    static inline const QString kPrompt = QStringLiteral(
        "On the new device, choose \"Sign in with another device\" and type its code here.");
    static inline const QString kWrongCode =
        QStringLiteral("That code isn't right, or it ran out.");
    static inline const QString kNoTv = QStringLiteral("Couldn't reach the TV.");

    LinkApproveFlow(LinkApproveSeams seams, LinkApproveArgs args, QObject* parent = nullptr);
    ~LinkApproveFlow() override;

    QString code() const { return m_code; }
    void setCode(const QString& code);
    const std::optional<QString>& deviceName() const { return m_deviceName; }
    bool busy() const { return m_busy; }
    const std::optional<QString>& error() const { return m_error; }
    bool approved() const { return m_approved; }
    bool closed() const { return m_closed; }
    QString question() const;
    QString doneLine() const;
    QString nextLabel() const;

    // What runs once the dialog is up: the look-up of a given code, or the
    // TV's rendezvous; nothing when the user types the code.
    QCoro::Task<void> opened();
    QCoro::Task<void> lookup();
    QCoro::Task<void> approve();

    // The filled button: look-up until the device is known, then approve.
    Q_INVOKABLE void next();
    Q_INVOKABLE void submitCode();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void done();

Q_SIGNALS:
    void changed();
    void finished(bool approved);

private:
    QVariant qmlDeviceName() const { return m_deviceName ? QVariant(*m_deviceName) : QVariant(); }
    QVariant qmlError() const { return m_error ? QVariant(*m_error) : QVariant(); }
    QCoro::Task<void> runRendezvous(LinkRendezvous link);
    void close(bool approved);

    LinkApproveSeams m_seams;
    LinkApproveArgs m_args;
    QString m_code;
    std::optional<QString> m_deviceName;
    bool m_busy = false;
    std::optional<QString> m_error;
    bool m_approved = false;
    bool m_closed = false;
    AliveToken m_life;
};

} // namespace ombla
