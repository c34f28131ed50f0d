#pragma once

#include "host/common/method_codec.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include <qcoro/qcorotask.h>

namespace ombla {

namespace host {
class EngineMessenger;
}

// The app's end of the host program's "ombla/links" channel. An answer is
// a success, a host error (the platform's failure) or "not implemented"; a
// thrown exception is any other failure.
class LinkChannel
{
public:
    virtual ~LinkChannel() = default;
    virtual QCoro::Task<host::MethodResult> invoke(QString method, host::Value arguments) = 0;
    // Calls the host makes; the channel answers each with no value.
    virtual void setCallHandler(std::function<void(const host::MethodCall&)> handler) = 0;
};

// Where no host program runs (the Linux launcher): every call is "not
// implemented", and the host never calls.
class NoHostLinkChannel final : public LinkChannel
{
public:
    QCoro::Task<host::MethodResult> invoke(QString method, host::Value arguments) override;
    void setCallHandler(std::function<void(const host::MethodCall&)>) override {}
};

// The channel over the engine ABI's messenger, for the Windows build.
class MessengerLinkChannel final : public LinkChannel
{
public:
    explicit MessengerLinkChannel(host::EngineMessenger& messenger);
    ~MessengerLinkChannel() override;
    QCoro::Task<host::MethodResult> invoke(QString method, host::Value arguments) override;
    void setCallHandler(std::function<void(const host::MethodCall&)> handler) override;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

// What registering the scheme needs of the platform, replaceable in tests.
struct SchemeHost
{
    struct Run
    {
        int exitCode = -1;
        QByteArray standardOutput;
    };
    // The full path of the running executable, in the platform's form.
    QString executable;
    // Runs a program with an argument list (never through a shell) and
    // waits for it; throws when it cannot be started.
    std::function<QCoro::Task<Run>(QString program, QStringList arguments)> run;

    // The running program and QProcess.
    static SchemeHost real();
};

// Static operations over the "ombla/links" channel.
class NativeBridge
{
public:
    // The process-wide channel; none installed means NoHostLinkChannel.
    static void setChannel(std::shared_ptr<LinkChannel> channel);
    static std::shared_ptr<LinkChannel> channel();

    // Installs the handler of "open" calls (for the life of the app) and
    // answers the links the host already holds.
    static QCoro::Task<QStringList> listen(std::function<void(QString)> onOpen);
    // Points the current user's "ombla:" scheme at this program (Windows
    // only; elsewhere nothing happens). Never fails.
    static QCoro::Task<void> registerWindowsScheme();
    static QCoro::Task<bool> copyImage(QByteArray png, std::optional<QByteArray> dib = {});
    static QCoro::Task<bool> announcePeer(int port, QMap<QString, QString> txt);
    static QCoro::Task<void> stopPeer();

    // A link handed over by another process, as text: 1 to 4095 bytes of
    // valid UTF-8; none for anything else.
    static std::optional<QString> acceptHandedLink(std::string_view bytes);
};

// The registration itself, on a given platform host.
QCoro::Task<void> registerWindowsScheme(SchemeHost host);

} // namespace ombla
