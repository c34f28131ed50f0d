/*
 * Carries calls between the app and its host program over a replaceable method channel, and
 * registers the app's link scheme on Windows. Operations such as copyImage() fetch the
 * process-wide channel, await invoke() and reduce the MethodResult to a plain value, while
 * listen() also takes calls coming the other way. Registration does not use the channel: it runs
 * the reg tool through a SchemeHost. setChannel() has to come before listen(), because the "open"
 * handler is installed on whichever channel is current at that moment.
 */
#include "growth/native_bridge.h"

#include "core/app_log.h"
#include "host/common/app_channels.h"
#include "host/common/links.h"

#include <QCoreApplication>
#include <QDir>
#include <QFuture>
#include <QProcess>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcoroprocess.h>

namespace ombla {

namespace {

const QString kNativeBridgeLog = QStringLiteral("links");
constexpr int kRegTimeoutMs = 15'000;

using host::MethodResult;
using host::Value;

// Holds the one channel of the process in a function-local static, which is built on first use and
// so does not depend on the initialisation order of other statics. It is returned by reference so
// that setChannel() and channel() can replace it in place.
std::shared_ptr<LinkChannel>& installed()
{
    static std::shared_ptr<LinkChannel> channel;
    return channel;
}

// Gives "code: message", or the code alone when the message is absent or empty.
QString errorText(const MethodResult& r)
{
    QString text = QString::fromStdString(r.errorCode);
    if (r.errorMessage && !r.errorMessage->empty())
        text += QStringLiteral(": ") + QString::fromStdString(*r.errorMessage);
    return text;
}

// Any element that is not a text is written as its readable form.
QString linkText(const Value& v)
{
    if (const auto* s = v.get<std::string>())
        return QString::fromStdString(*s);
    return QString::fromStdString(host::describeValue(v));
}

// Runs a program to its end and collects its output. Not starting, or not finishing within
// kRegTimeoutMs, is thrown; a program that ran but failed is reported through exitCode instead, so
// callers have to look at both.
QCoro::Task<SchemeHost::Run> runProcess(QString program, QStringList arguments)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    auto started = qCoro(*process).start();
    const bool ok = co_await std::move(started);
    if (!ok)
        throw std::runtime_error(process->errorString().toStdString());
    auto finished = qCoro(*process).waitForFinished(kRegTimeoutMs);
    if (!co_await std::move(finished)) {
        process->kill();
        throw std::runtime_error("reg did not finish");
    }
    SchemeHost::Run run;
    // After a crash exitCode() has no meaning, so -1 stands in and cannot be taken for the success
    // value 0.
    run.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    run.standardOutput = process->readAllStandardOutput();
    co_return run;
}

} // namespace

// ---- channels ------------------------------------------------------------

QCoro::Task<host::MethodResult> NoHostLinkChannel::invoke(QString, host::Value)
{
    // An answer of its own kind rather than an error, so callers take their quiet path: listen()
    // gives no links and copyImage() gives false, both without a warning in the log.
    co_return MethodResult::notImplemented();
}

struct MessengerLinkChannel::Impl
{
    explicit Impl(host::EngineMessenger& m) : channel(m, std::string(host::LinksChannel::kName)) {}
    host::AppMethodChannel channel;
};

MessengerLinkChannel::MessengerLinkChannel(host::EngineMessenger& messenger)
    : m_impl(std::make_unique<Impl>(messenger))
{}

// Defaulted here, where Impl is complete, because unique_ptr cannot destroy an incomplete type.
MessengerLinkChannel::~MessengerLinkChannel() = default;

// Turns the messenger's reply callback into something a coroutine can await: the callback fulfils
// a promise and the coroutine waits on its future. QPromise is move-only, so a shared_ptr holds
// it; that keeps the lambda copyable and the promise alive until the reply.
QCoro::Task<host::MethodResult> MessengerLinkChannel::invoke(QString method, host::Value arguments)
{
    auto promise = std::make_shared<QPromise<MethodResult>>();
    // Started before the call goes out, so that a reply delivered during invokeMethod() already
    // finds a running promise.
    promise->start();
    QFuture<MethodResult> future = promise->future();
    m_impl->channel.invokeMethod(method.toStdString(), arguments,
                                 [promise](const MethodResult& result) {
                                     promise->addResult(result);
                                     promise->finish();
                                 });
    MethodResult result = co_await future;
    co_return result;
}

void MessengerLinkChannel::setCallHandler(std::function<void(const host::MethodCall&)> handler)
{
    // The handler returns nothing, so the host is told success even for a call the handler
    // ignored. An empty handler is allowed and drops the calls.
    m_impl->channel.setCallHandler([handler = std::move(handler)](const host::MethodCall& call) {
        if (handler)
            handler(call);
        return MethodResult::success();
    });
}

// ---- the bridge ------------------------------------------------------------

void NativeBridge::setChannel(std::shared_ptr<LinkChannel> channel)
{
    installed() = std::move(channel);
}

std::shared_ptr<LinkChannel> NativeBridge::channel()
{
    // A reference to the stored pointer, so the fallback created below is kept and later calls get
    // the same object. A null given to setChannel() ends up here too.
    auto& channel = installed();
    if (!channel)
        channel = std::make_shared<NoHostLinkChannel>();
    return channel;
}

std::optional<QString> NativeBridge::acceptHandedLink(std::string_view bytes)
{
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.data());
    // Checked on the raw bytes, before conversion, because fromUtf8() does not fail on malformed
    // input but puts replacement characters in its place.
    if (!host::isAcceptableHandoff(std::span<const std::uint8_t>(data, bytes.size())))
        return std::nullopt;
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QCoro::Task<QStringList> NativeBridge::listen(std::function<void(QString)> onOpen)
{
    auto link = channel();
    // Installed before the initial links are asked for, so a link opened while that request is
    // pending still reaches onOpen.
    link->setCallHandler([onOpen = std::move(onOpen)](const host::MethodCall& call) {
        if (call.method != "open")
            return;
        const auto* text = call.arguments.get<std::string>();
        if (!text)
            return;
        // Another process wrote these bytes: only a link-sized text of
        // valid UTF-8 gets through.
        if (const auto accepted = acceptHandedLink(*text); accepted && onOpen)
            onOpen(*accepted);
    });
    auto asking = link->invoke(QStringLiteral("initialLinks"), Value());
    const MethodResult result = co_await std::move(asking);
    QStringList links;
    switch (result.kind) {
    case MethodResult::Kind::NotImplemented:
        break;
    case MethodResult::Kind::Error:
        appLog().warn(kNativeBridgeLog, QStringLiteral("initial links failed"),
                      {{"error", errorText(result).toStdString()}});
        break;
    case MethodResult::Kind::Success:
        if (const auto* list = result.value.get<host::ValueList>()) {
            for (const Value& v : *list)
                links.push_back(linkText(v));
        }
        break;
    }
    co_return links;
}

QCoro::Task<bool> NativeBridge::copyImage(QByteArray png, std::optional<QByteArray> dib)
{
    const auto bytes = [](const QByteArray& b) {
        return host::Bytes(reinterpret_cast<const std::uint8_t*>(b.constData()),
                           reinterpret_cast<const std::uint8_t*>(b.constData()) + b.size());
    };
    host::ValueMap args;
    args.emplace_back(Value("png"), Value(bytes(png)));
    // Without a DIB the key is left out altogether rather than sent with empty bytes.
    if (dib)
        args.emplace_back(Value("dib"), Value(bytes(*dib)));
    auto link = channel();
    auto asking = link->invoke(QStringLiteral("copyImage"), Value(std::move(args)));
    const MethodResult result = co_await std::move(asking);
    if (result.kind == MethodResult::Kind::Error) {
        appLog().warn(kNativeBridgeLog, QStringLiteral("copy image failed"),
                      {{"error", errorText(result).toStdString()}});
        co_return false;
    }
    const bool* placed = result.value.get<bool>();
    // True only for a success that carries the boolean true. "Not implemented" or a value of
    // another type gives false without a log line.
    co_return result.kind == MethodResult::Kind::Success&& placed&&* placed;
}

QCoro::Task<bool> NativeBridge::announcePeer(int port, QMap<QString, QString> txt)
{
    // The entries travel as a map nested in the arguments: port 5000 with one entry id=a is sent
    // as {"port": 5000, "txt": {"id": "a"}}.
    host::ValueMap entries;
    for (auto it = txt.cbegin(); it != txt.cend(); ++it)
        entries.emplace_back(Value(it.key().toStdString()), Value(it.value().toStdString()));
    host::ValueMap args;
    args.emplace_back(Value("port"), Value::integer(port));
    args.emplace_back(Value("txt"), Value(std::move(entries)));
    auto link = channel();
    auto asking = link->invoke(QStringLiteral("announcePeer"), Value(std::move(args)));
    const MethodResult result = co_await std::move(asking);
    if (result.kind == MethodResult::Kind::Error) {
        appLog().warn(QStringLiteral("peers"), QStringLiteral("announce failed"),
                      {{"error", errorText(result).toStdString()}});
        co_return false;
    }
    const bool* announced = result.value.get<bool>();
    co_return result.kind == MethodResult::Kind::Success&& announced&&* announced;
}

QCoro::Task<void> NativeBridge::stopPeer()
{
    // Best effort: the result is ignored and an exception swallowed, so a caller needs no error
    // handling, but also does not learn whether the host stopped anything.
    try {
        auto link = channel();
        auto asking = link->invoke(QStringLiteral("stopPeer"), Value());
        co_await std::move(asking);
    } catch (...) {
    }
}

QCoro::Task<void> NativeBridge::registerWindowsScheme()
{
#ifdef Q_OS_WIN
    // Qualified because inside the class the plain name finds this member, which takes no
    // argument.
    auto registering = ombla::registerWindowsScheme(SchemeHost::real());
    co_await std::move(registering);
#else
    // Keeps the function a coroutine on other platforms; without a co_return here the body would
    // have nothing to make its Task from.
    co_return;
#endif
}

SchemeHost SchemeHost::real()
{
    SchemeHost host;
    // Qt reports the path with forward slashes. The native form is what gets written to the
    // registry, and so what the later search for it has to use.
    host.executable = QDir::toNativeSeparators(QCoreApplication::applicationFilePath());
    host.run = runProcess;
    return host;
}

// Asks for the stored open command first and writes only when it does not name this executable, so
// a repeated start costs one reg process and a moved program registers itself again. The keys are
// under HKCU, which a user can write without administrator rights. Failures are logged, not
// thrown.
QCoro::Task<void> registerWindowsScheme(SchemeHost host)
{
    const QString reg = QStringLiteral("reg");
    const QString root = QStringLiteral("HKCU\\Software\\Classes\\ombla");
    const QString commandKey = root + QStringLiteral("\\shell\\open\\command");
    const QString quote = QStringLiteral("\"");
    const QString exe = host.executable;
    // For C:\My Apps\ombla.exe this gives "C:\My Apps\ombla.exe" "%1". The quotes keep a path with
    // spaces in one piece, and Windows puts the link in place of %1.
    const QString command = quote + exe + quote + QStringLiteral(" \"%1\"");
    try {
        auto query = host.run(reg, {QStringLiteral("query"), commandKey, QStringLiteral("/ve")});
        const SchemeHost::Run found = co_await std::move(query);
        // A failed query, as when the key does not exist yet, falls through to the writes.
        if (found.exitCode == 0 && QString::fromLocal8Bit(found.standardOutput).contains(exe))
            co_return;

        // /f overwrites without asking; a prompt would hold reg until the timeout. The presence of
        // "URL Protocol" is what marks the key as a scheme to Windows. The command key comes last
        // because the query above looks there: if an earlier write throws, the command stays as it
        // was and the next start tries again.
        const QList<QStringList> writes = {
            {QStringLiteral("add"), root, QStringLiteral("/ve"), QStringLiteral("/d"),
             QStringLiteral("URL:Ombla"), QStringLiteral("/f")},
            {QStringLiteral("add"), root, QStringLiteral("/v"), QStringLiteral("URL Protocol"),
             QStringLiteral("/d"), QString(), QStringLiteral("/f")},
            {QStringLiteral("add"), root + QStringLiteral("\\DefaultIcon"), QStringLiteral("/ve"),
             QStringLiteral("/d"), quote + exe + quote + QStringLiteral(",0"),
             QStringLiteral("/f")},
            {QStringLiteral("add"), commandKey, QStringLiteral("/ve"), QStringLiteral("/d"),
             command, QStringLiteral("/f")},
        };
        for (const QStringList& args : writes) {
            auto write = host.run(reg, args);
            co_await std::move(write);
        }
        appLog().info(kNativeBridgeLog, QStringLiteral("ombla links registered"));
    } catch (const std::exception& e) {
        appLog().warn(kNativeBridgeLog, QStringLiteral("registering ombla links failed"),
                      {{"error", std::string(e.what())}});
    } catch (...) {
        appLog().warn(kNativeBridgeLog, QStringLiteral("registering ombla links failed"),
                      {{"error", "unknown failure"}});
    }
}

} // namespace ombla
