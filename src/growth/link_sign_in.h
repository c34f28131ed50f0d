#pragma once

#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// What signing in with a code needs from outside; the dialogs' entry wires
// the app's client and sign-in state, tests wire the test server or fakes.
struct LinkSignInSeams
{
    std::function<QCoro::Task<Json>(Json device)> start;
    std::function<QCoro::Task<std::optional<Json>>(QString linkId, QString secret)> poll;
    // This device's record: device_uid, name, platform, os_version, app_version.
    std::function<Json()> device;
    // Completes a sign-in from its answer; the sentence to show, or none.
    std::function<QCoro::Task<std::optional<QString>>(Json answer)> finishSignIn;
};

// The new device's side: asks for a code, shows it and polls every 2 s
// until the code is approved elsewhere, runs out, or the dialog closes.
class LinkSignInFlow : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QVariant code READ qmlCode NOTIFY changed)
    Q_PROPERTY(QVariant error READ qmlError NOTIFY changed)
    // Neither a code nor an error yet.
    Q_PROPERTY(bool spinning READ spinning NOTIFY changed)
    Q_PROPERTY(bool waiting READ waiting NOTIFY changed)
    Q_PROPERTY(bool closed READ closed NOTIFY changed)
public:
    static constexpr qint64 kPollMs = 2'000;
    static inline const QString kTitle = QStringLiteral("Sign in with another device");
    static inline const QString kNotSupported =
        QStringLiteral("This server can't sign devices in this way yet. Use your password.");
    static inline const QString kRanOut =
        QStringLiteral("The code ran out. Close this and try again.");

    explicit LinkSignInFlow(LinkSignInSeams seams, QObject* parent = nullptr);
    ~LinkSignInFlow() override;

    const std::optional<QString>& code() const { return m_code; }
    const std::optional<QString>& error() const { return m_error; }
    bool spinning() const { return !m_code && !m_error; }
    bool waiting() const { return m_code && !m_error; }
    bool closed() const { return m_closed; }
    bool polling() const { return m_timer.isActive(); }
    bool pollInFlight() const { return m_inFlight; }

    // Asks for the code; the dialog calls it once when it opens.
    QCoro::Task<void> start();
    // Every way of closing the dialog: stops polling; answers false.
    Q_INVOKABLE void cancel();

Q_SIGNALS:
    void changed();
    // Once, when the dialog is to close; true only after a sign-in.
    void finished(bool signedIn);

private:
    QVariant qmlCode() const { return m_code ? QVariant(*m_code) : QVariant(); }
    QVariant qmlError() const { return m_error ? QVariant(*m_error) : QVariant(); }
    void tick();
    QCoro::Task<void> pollOnce(QString linkId, QString secret);
    QCoro::Task<void> finish(Json answer);
    void close(bool signedIn);

    LinkSignInSeams m_seams;
    std::optional<QString> m_code;
    std::optional<QString> m_error;
    QString m_linkId;
    QString m_secret;
    Timer m_timer;
    // One poll at a time, and nothing after the first token.
    bool m_inFlight = false;
    bool m_gotToken = false;
    bool m_closed = false;
    AliveToken m_life;
};

} // namespace ombla
