#pragma once

#include "core/local_http_server.h"

#include <QString>

#include <memory>
#include <utility>

#include <qcoro/qcorotask.h>

namespace ombla {

// A random version 4 UUID as 32 lowercase hexadecimal digits, from the
// system's cryptographic source: what keeps a loopback address secret from
// the machine's other programs.
QString randomUuidHex();

// The handler of a loopback server's owner, called with the owner as a
// weak reference: a request that arrives while the owner goes away finds
// none and answers without it.
template <class Owner>
using LoopbackHandler = QCoro::Task<void> (*)(std::weak_ptr<Owner> owner, HttpRequest request,
                                              std::shared_ptr<HttpResponse> response);

// The server of an object that serves this machine's own programs: a
// LocalHttpServer on 127.0.0.1, on a port the system picks, started when
// the first address is handed out.
class LoopbackServer
{
public:
    // Starts listening, handing each request to `handle` with the owner;
    // changes nothing once started. Throws std::runtime_error when it
    // cannot bind (and stays unstarted).
    template <class Owner> void start(std::weak_ptr<Owner> owner, LoopbackHandler<Owner> handle)
    {
        if (m_server)
            return;
        listen([owner = std::move(owner), handle](HttpRequest request,
                                                  std::shared_ptr<HttpResponse> response) {
            return handle(owner, std::move(request), std::move(response));
        });
    }
    // 0 before the start.
    quint16 port() const { return m_server ? m_server->port() : 0; }
    // Stops listening and cuts the open answers.
    void closeAll()
    {
        if (m_server)
            m_server->closeAll();
    }

private:
    void listen(LocalHttpServer::Handler handler);

    std::unique_ptr<LocalHttpServer> m_server;
};

} // namespace ombla
