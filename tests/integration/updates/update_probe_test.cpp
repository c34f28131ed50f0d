// The real road in a process of its own: the probe downloads a "setup
// program" (a shell script) from the test server's feed, verifies it,
// writes pending.json, starts it detached and exits 0; the script then
// records what it was started with, after the probe is gone.
#include "core/json_file.h"
#include "integration/support/test_server.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace ombla;
using namespace ombla::test;

// The script stands in for the installer so that its own record can show the arguments and folder
// it was started with. The exit code, pending.json and that record are checked in this order,
// since the record may come only after the probe has gone.
TEST(UpdateProbe, RestartStartsTheInstallerDetachedAndExitsZero)
{
    QTemporaryDir dir;
    const QString record = dir.filePath("record.txt");
    // The script prints one argument per line and then its working folder. It writes to a .tmp
    // name and renames it, so the loop below, which waits only for the file to exist, can't read a
    // half-written record.
    const QByteArray script = "#!/bin/sh\nsleep 0.2\n{ printf '%s\\n' \"$@\"; pwd; } > '" +
                              record.toUtf8() + ".tmp' && mv '" + record.toUtf8() + ".tmp' '" +
                              record.toUtf8() + "'\n";
    // The signature is made over the 32 raw bytes of this digest, not over the script. The feed
    // then carries the digest as hex and the signature as base64.
    const QByteArray digest = QCryptographicHash::hash(script, QCryptographicHash::Sha256);
    // sodium_init gives 0 the first time, 1 if it already ran and -1 on failure, so both good
    // results pass.
    ASSERT_GE(sodium_init(), 0);
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, 0), sec(crypto_sign_SECRETKEYBYTES, 0),
        sig(crypto_sign_BYTES, 0);
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pub.data()),
                        reinterpret_cast<unsigned char*>(sec.data()));
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(digest.constData()), digest.size(),
                         reinterpret_cast<const unsigned char*>(sec.constData()));

    TestServer server;
    // The size and the digest are those of the raw script, although the upload itself is base64.
    server.control(
        "POST", "releases",
        Json{{"channel", "stable"},
             {"files", {{"Ombla-Setup.exe", json::str(QString::fromLatin1(script.toBase64()))}}},
             {"answer",
              {{"available", true},
               {"release",
                {{"version", "1.5.0"},
                 {"asset",
                  {{"url", "/releases/Ombla-Setup.exe"},
                   {"size", script.size()},
                   {"sha256", json::str(QString::fromLatin1(digest.toHex()))},
                   {"signature", json::str(QString::fromLatin1(sig.toBase64()))}}}}}}}});

    const QString support = dir.filePath("support");
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedChannels);
    // The key pair is new on each run, so the probe gets the public half as its last argument.
    probe.start(QStringLiteral(OMBLA_UPDATE_PROBE),
                {server.baseUrl(), support, QString::fromLatin1(pub.toBase64())});
    ASSERT_TRUE(probe.waitForFinished(90'000));
    EXPECT_EQ(probe.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(probe.exitCode(), 0);

    const auto pending = JsonFile::readSync(QDir(support).filePath("updates/pending.json"));
    ASSERT_TRUE(pending);
    EXPECT_EQ(json::toString((*pending)["from"]), "1.4.0");
    EXPECT_EQ(json::toString((*pending)["release"]["version"]), "1.5.0");

    // The installer outlives the probe: wait for its record, bounded.
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(record) && t.elapsed() < 10'000)
        ombla::test::waitForEvents(20);
    QFile f(record);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "the installer never ran";
    const QString folder = QDir(support).filePath("updates/1.5.0");
    // Trimming drops the newline after pwd, which would otherwise add an empty entry: six
    // arguments and the folder make seven lines.
    const QStringList lines = QString::fromUtf8(f.readAll()).trimmed().split(u'\n');
    EXPECT_EQ(lines,
              (QStringList{"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART", "/CLOSEAPPLICATIONS",
                           "/RESTARTAPPLICATIONS", "/LOG=" + folder + "/install.log", folder}));
}
