/*
 * Makes random identifiers and starts the HTTP server that listens on the loopback address only.
 */
#include "core/loopback_server.h"

#include <QByteArray>
#include <QRandomGenerator>

#include <array>
#include <cstring>

namespace ombla {

QString randomUuidHex()
{
    std::array<quint8, 16> bytes{};
    std::array<quint32, 4> words{};
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    std::memcpy(bytes.data(), words.data(), bytes.size());
    // Sets the UUID's version and variant bits: 0xAB in byte 6 becomes 0x4B.
    bytes[6] = static_cast<quint8>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<quint8>((bytes[8] & 0x3F) | 0x80);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(bytes.data()), bytes.size()).toHex());
}

void LoopbackServer::listen(LocalHttpServer::Handler handler)
{
    auto server = std::make_unique<LocalHttpServer>(std::move(handler));
    server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    // Stored only after binding succeeded, so a throw leaves start() free to try again.
    m_server = std::move(server);
}

} // namespace ombla
