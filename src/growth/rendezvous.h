#pragma once

#include "growth/device_link.h"

#include <QString>

#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace ombla {

// What the TV answered: the sign-in code it got from the server, and its name.
struct RendezvousAnswer
{
    QString code;
    std::optional<QString> name;
    bool operator==(const RendezvousAnswer&) const = default;
};

// A rendezvous failure told to the user as it is.
class RendezvousFailure : public std::runtime_error
{
public:
    explicit RendezvousFailure(const QString& sentence)
        : std::runtime_error(sentence.toStdString()), m_sentence(sentence)
    {}
    const QString& sentence() const { return m_sentence; }

private:
    QString m_sentence;
};

namespace rendezvous {
inline constexpr qint64 kConnectTimeoutMs = 6'000;
// How long the TV may take before its answer begins.
inline constexpr qint64 kAnswerTimeoutMs = 20'000;
// The whole exchange, so a TV that trickles its answer cannot hold the
// dialog forever.
inline constexpr qint64 kOverallTimeoutMs = 30'000;
// An answer is a code and a name; anything larger is not one.
inline constexpr qsizetype kMaxAnswerBytes = 64 * 1024;

inline const QString kUnreachable =
    QStringLiteral("Can't reach the TV. Is this device on the same Wi-Fi?");
inline const QString kNoAnswer = QStringLiteral("The TV didn't answer.");
inline const QString kRefused = QStringLiteral("The TV didn't take it.");
} // namespace rendezvous

// Asks the TV of the link to start a sign-in on `server` (the server this
// app uses). Fails with RendezvousFailure, or passes on an unexpected
// error. The connection is always dropped when this ends.
QCoro::Task<RendezvousAnswer> sendRendezvous(LinkRendezvous link, QString server);

} // namespace ombla
