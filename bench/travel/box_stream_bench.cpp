// Two of the app's servers beside nginx serving the same file, curl the
// client of every run, turn about in one run on loopback:
//
// - the box playback proxy, forwarding to nginx over TLS with the box's
//   key pinned, against curl fetching from that nginx listener directly
//   with the same pin (--pinnedpubkey): the throughput ratio and how much
//   the proxy's resident memory grows while it streams;
// - the LAN share serving a finished download to a ticket, against nginx
//   serving it over plain http: the throughput ratio.
//
//   bench_box_stream            1 GiB file, best of 3 rounds (by hand)
//   bench_box_stream --smoke    64 MiB, 1 round (ctest bench-smoke)
//   options: --size-mib N, --rounds N, --dir PATH (where the files go)

#include "../curl_rounds.h"
#include "account/auth_controller.h"
#include "api/key_pin.h"
#include "core/async.h"
#include "core/local_http_server.h"
#include "core/token_store.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "peers/lan_share.h"
#include "registry/registry.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "travel/box_playback.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMessageAuthenticationCode>
#include <QProcess>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <qcoro/qcorotask.h>

namespace {

using namespace ombla;
using bench::await;
using bench::bestSeconds;
using bench::fail;
using bench::kMiB;

// A self-signed EC certificate for nginx's TLS listener, and its pin.
QString makeBoxKey(const QString& dir)
{
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // No shell takes part: the arguments go over as a list, so the space in "/CN=bench box" needs
    // no quoting. -nodes leaves the key without a passphrase, so that nginx can load it with
    // nobody there to type one.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-keyout"), dir + QStringLiteral("/box.key"),
                   QStringLiteral("-out"), dir + QStringLiteral("/box.crt"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=bench box")});
    // waitForFinished also returns false when openssl could not be started or is still running
    // after 30 seconds, so the exit code is only looked at once the program has ended.
    if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0)
        fail(QStringLiteral("openssl could not make the box's key"));
    QFile::setPermissions(dir + QStringLiteral("/box.key"),
                          QFile::ReadOwner | QFile::ReadOther | QFile::ReadGroup);
    // An unreadable or empty certificate file gives an empty list, which is turned into "no pin"
    // here so that first() is never called on it. Both failures then end in the one check below.
    const auto certs = QSslCertificate::fromPath(dir + QStringLiteral("/box.crt"));
    const auto pin = certs.isEmpty() ? std::nullopt : spkiPinOfDer(certs.first().toDer());
    if (!pin)
        fail(QStringLiteral("no pin for the box's certificate"));
    return *pin;
}

// A home server that answers every registration with one secret.
QCoro::Task<void> answerRegistration(HttpRequest, std::shared_ptr<HttpResponse> response)
{
    const QByteArray body = R"({"secret":"c2VjcmV0LW9mLXRoZS1iZW5jaA","device_id":5})";
    // The length is taken from the body itself, so the JSON can be edited without touching the
    // header. The device_id in it is the 5 that main checks after the share has started and that
    // ticketFor writes into its payload; change all three together.
    response->writeHead(200, {{"content-type", "application/json"},
                              {"content-length", QByteArray::number(body.size())}});
    co_await response->write(body);
    response->end();
}

// Stands in for the app's sign-in through the authProvider override in main: build() hands out a
// finished state at once, with a fixed token and user. The user's id 1 is the same number
// ticketFor puts under "u".
class SignedIn final : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok");
        s.user = models::User::fromJson(
            Json{{"id", 1}, {"username", "olive"}, {"capabilities", Json::array({"peers.v1"})}});
        return s;
    }
};

// Builds a ticket of the form payload.mac: the JSON is base64url encoded, an HMAC-SHA256 is taken
// of that encoded text, and the two are joined by a dot. It expires 3600 seconds after the call,
// so the LAN share rounds have to fit within an hour of it.
QString ticketFor(qint64 fileId)
{
    const QByteArray payload = QByteArray(R"({"v":1,"d":5,"u":1,"f":)") +
                               QByteArray::number(fileId) + R"(,"exp":)" +
                               QByteArray::number(QDateTime::currentSecsSinceEpoch() + 3600) + "}";
    // The URL-safe alphabet without padding lets main put the ticket into the query string as it
    // is, with no percent-encoding.
    const QByteArray p =
        payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    // The message comes first and the key second. What is signed is the encoded text p, not the
    // JSON, so any change to the encoding changes the mac as well. The 32 byte digest becomes 43
    // characters once its padding is dropped.
    const QByteArray mac = QMessageAuthenticationCode::hash(p, QByteArray("secret-of-the-bench"),
                                                            QCryptographicHash::Sha256);
    return QString::fromLatin1(
        p + '.' + mac.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bench::FileBenchArgs args = bench::fileBenchArgs(app.arguments(), 64, 1024);
    const bool smoke = args.smoke;
    const qint64 sizeMiB = args.sizeMiB;
    const int rounds = args.rounds;
    const qint64 size = sizeMiB * kMiB;

    // Declared ahead of nginx and the registry, so it is destroyed after them and the folder
    // outlives whatever still uses files in it.
    QTemporaryDir dir(args.tempPattern());
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    const QString www = bench::makeWebRoot(dir.path());
    const QString source = www + QStringLiteral("/files/1");
    bench::makeFile(source, size);
    // setPermissions replaces the whole set instead of adding to it, which is why the owner's own
    // bits are listed again beside the read bits for group and others.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                      QFile::ReadGroup);
    // Has to come before nginx is started, because the server block below names the box.crt and
    // box.key written here.
    const QString pin = makeBoxKey(dir.path());
    const int tlsPort = bench::freePort();
    // The port is filled in first and the two paths together in one call, so a percent sign
    // followed by a digit in a path is not mistaken for another place marker.
    bench::Nginx nginx(dir.path(), www,
                       QStringLiteral("  server {\n"
                                      "    listen 127.0.0.1:%1 ssl;\n"
                                      "    ssl_certificate %2/box.crt;\n"
                                      "    ssl_certificate_key %2/box.key;\n"
                                      "    root %3;\n"
                                      "  }\n")
                           .arg(tlsPort)
                           .arg(dir.path(), www));
    const QString boxBase = QStringLiteral("https://127.0.0.1:%1").arg(tlsPort);
    const QString plain = QStringLiteral("http://127.0.0.1:%1/files/1").arg(nginx.port());
    // -k drops curl's check of the issuer, which a self-signed certificate cannot pass, while the
    // pinned key is still enforced. The sha256// prefix tells curl that a base64 SHA-256 of the
    // public key follows.
    const QStringList pinned = {QStringLiteral("-k"), QStringLiteral("--pinnedpubkey"),
                                QStringLiteral("sha256//") + pin};
    // The smoke run also checks the bytes; the full one sends them nowhere.
    const QString sink =
        smoke ? dir.filePath(QStringLiteral("out.bin")) : QStringLiteral("/dev/null");
    const QString checkedAgainst = smoke ? source : QString();

    // ---- the box playback proxy ------------------------------------------
    BoxLink link;
    TripPassEntry pass;
    pass.box.tlsSpki = pin;
    link.pass = pass;
    link.url = boxBase;
    link.reachable = true;
    // Any text will do here, as the TLS server block above asks for no credentials.
    link.token = QStringLiteral("box-token");
    // The lambda holds its own copy of link, so later changes to the local variable would not
    // reach the proxy.
    auto proxy = std::make_shared<BoxPlaybackProxy>([link] { return link; });
    const QString viaProxy = proxy->urlFor(1);

    const bench::CurlRounds proxyRuns = bench::curlRounds(
        {"proxy", viaProxy}, {"nginx over TLS", boxBase + QStringLiteral("/files/1"), pinned},
        rounds, size, sink, checkedAgainst);
    proxy->close();

    // ---- the LAN share ---------------------------------------------------
    LocalHttpServer home(answerRegistration);
    // Port 0 lets the system choose a free port, so home.port() can only be put into serverUrl
    // after this call.
    home.listen(QHostAddress(QHostAddress::LocalHost), 0);
    AppPrefs prefs;
    prefs.serverUrl = QStringLiteral("http://127.0.0.1:%1").arg(home.port());
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.filePath(QStringLiteral("support")))),
        reg::overrideValue(prefsProvider, prefs),
        reg::overrideValue(tokenStoreProvider,
                           std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
        reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
        reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                            [] { return std::make_unique<SignedIn>(); })),
    });
    // A finished download made by hand, with no engine behind it. Its destPath is the very file
    // nginx serves, so both sides read the same bytes from the same place, and mediaFileId 1
    // matches the ticket and the path in viaShare.
    DownloadJob job;
    job.id = QStringLiteral("bench");
    job.file.mediaFileId = 1;
    job.file.size = size;
    job.destPath = source;
    job.status = DownloadStatus::completed;
    registry.holder(downloadsProvider).setJobs({job});
    auto share = registry.read(lanShareProvider);
    // Set before start(), so that the share has only the loopback address to go by from the
    // beginning.
    share->setLocalAddrs([] { return QStringList{QStringLiteral("127.0.0.1")}; });
    await(share->start());
    // Stops here if the registration did not go through, since the ticket below is written for
    // device 5 and a refused request would leave nothing to time.
    if (share->deviceId() != 5 || !share->hasSecret())
        fail(QStringLiteral("the share did not register"));
    const QString viaShare = QStringLiteral("http://127.0.0.1:%1/ombla-peer/v1/files/1?t=%2")
                                 .arg(share->port())
                                 .arg(ticketFor(1));

    const bench::CurlRounds shareRuns = bench::curlRounds(
        {"LAN share", viaShare}, {"nginx over http", plain}, rounds, size, sink, checkedAgainst);
    await(share->stop());

    // Throughput is this size over the best round's seconds: 1024 MiB in 2 s prints as 512 MiB/s.
    const double mib = double(size) / kMiB;
    const double proxyRatio = proxyRuns.ratio();
    const double shareRatio = shareRuns.ratio();
    // Converted to double before dividing, so a growth of 1.5 MiB is not cut down to 1.
    const double growthMiB = double(proxyRuns.peakGrowth()) / kMiB;
    std::printf("file %lld MiB on 127.0.0.1, best of %d round(s)\n",
                static_cast<long long>(sizeMiB), rounds);
    std::printf("box proxy %.0f MiB/s, nginx over pinned TLS %.0f MiB/s, ratio %.2f "
                "(target >= 0.80)\n",
                mib / bestSeconds(proxyRuns.ours), mib / bestSeconds(proxyRuns.theirs), proxyRatio);
    std::printf("proxy resident memory growth %.1f MiB (target <= 16)\n", growthMiB);
    std::printf("LAN share %.0f MiB/s, nginx over http %.0f MiB/s, ratio %.2f (target >= 0.50)\n",
                mib / bestSeconds(shareRuns.ours), mib / bestSeconds(shareRuns.theirs), shareRatio);
    // All three limits must hold at once: ratios of 0.85 and 0.45 with 12 MiB of growth still
    // print MISSED, because of the share. The limits are also spelled out in the lines printed
    // above, so change both places together.
    if (!smoke)
        std::printf("%s\n", proxyRatio >= 0.8 && growthMiB <= 16 && shareRatio >= 0.5
                                ? "targets met"
                                : "targets MISSED");
    // Missed targets do not change the exit code; they only show in the printed text, so a script
    // has to read the output to notice them.
    return 0;
}
