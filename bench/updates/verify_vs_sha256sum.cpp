// verifyReleaseFile (SHA-256 over chunks, then the Ed25519 check of the
// digest) against sha256sum on the same file in the same run, turn about.
// Reports the throughput ratio (ours / sha256sum, best round of each) and
// how far the resident memory of this process rose while verifying.
//
//   bench_verify_vs_sha256sum            1 GiB file, 3 rounds (by hand)
//   bench_verify_vs_sha256sum --smoke    32 MiB, 1 round (ctest bench-smoke)
//   options: --size-mib N, --rounds N, --dir PATH (where the file goes)

#include "updates/update_verify.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <sodium.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Unit of the generated file. Being a multiple of 4, a block can be filled whole as 32-bit words.
constexpr qint64 kMiB = 1024 * 1024;

// Ends the whole program with exit code 1, which ctest counts as a failure; callers need no return
// after it.
[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "bench_verify_vs_sha256sum: %s\n", qPrintable(why));
    std::exit(1);
}

// Returns the number that follows the key in the process status, or 0 when the file cannot be
// opened or the key is absent. The key carries its colon: with "VmRSS:", a line "VmRSS:   40960
// kB" is cut to "40960 kB" and gives 40960.
qint64 statusKiB(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Lets the peak resident size start again from the present one.
void resetPeak()
{
    // On Linux, writing 5 here sets VmHWM back to the present VmRSS. Without it the peak of an
    // earlier round would hide the growth of this one.
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    qint64 sizeMiB = smoke ? 32 : 1024;
    int rounds = smoke ? 1 : 3;
    QString dirPath;
    // The loop stops one short of the end so that args[i + 1] exists; an option given last without
    // its value is ignored.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == u"--size-mib")
            sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == u"--rounds")
            rounds = args[i + 1].toInt();
        else if (args[i] == u"--dir")
            dirPath = args[i + 1];
    }
    // Qt replaces the XXXXXX with random characters, and the folder goes with the file in it when
    // tmp is destroyed.
    QTemporaryDir tmp(dirPath.isEmpty() ? QDir::tempPath() + QStringLiteral("/verify-XXXXXX")
                                        : dirPath + QStringLiteral("/verify-XXXXXX"));
    if (!tmp.isValid())
        fail(QStringLiteral("no folder for the file"));
    const QString path = tmp.filePath(QStringLiteral("Setup.exe"));

    // The file, written a MiB at a time, and its checksum and signature.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    {
        // The inner scope closes the file, and so flushes it, before either side reads it.
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            fail(QStringLiteral("cannot write ") + path);
        QByteArray block(kMiB, Qt::Uninitialized);
        for (qint64 i = 0; i < sizeMiB; ++i) {
            // 1,048,576 bytes make 262,144 words, so no byte of the uninitialised block is left
            // unset.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(block.data()),
                                                  block.size() / 4);
            hash.addData(block);
            if (f.write(block) != block.size())
                fail(QStringLiteral("short write"));
        }
    }
    const QByteArray digest = hash.result();
    // A result of 1 means the library was already started, so just negative values are failures.
    if (sodium_init() < 0)
        fail(QStringLiteral("libsodium did not start"));
    QByteArray pub(crypto_sign_PUBLICKEYBYTES, 0), sec(crypto_sign_SECRETKEYBYTES, 0),
        sig(crypto_sign_BYTES, 0);
    // A fresh key pair for this run. The signature covers the 32 raw digest bytes, not the file or
    // the hex text.
    crypto_sign_keypair(reinterpret_cast<unsigned char*>(pub.data()),
                        reinterpret_cast<unsigned char*>(sec.data()));
    crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                         reinterpret_cast<const unsigned char*>(digest.constData()), digest.size(),
                         reinterpret_cast<const unsigned char*>(sec.constData()));
    const QString key = QString::fromLatin1(pub.toBase64());
    const QString sha = QString::fromLatin1(digest.toHex());
    const QString signature = QString::fromLatin1(sig.toBase64());

    double ours = 1e18, theirs = 1e18;
    qint64 growthKiB = 0;
    for (int r = 0; r < rounds; ++r) {
        // Order matters: reset the peak, note the present size, then verify. With 40,000 KiB
        // before and a peak of 44,096 KiB the growth is 4,096 KiB, printed as 4.0.
        resetPeak();
        const qint64 before = statusKiB("VmRSS:");
        QElapsedTimer t;
        t.start();
        const auto outcome =
            ombla::verifyReleaseFile(path, key, sha, signature, ombla::UpdatePolicy{});
        // The time is taken before /proc is read and the outcome checked, so neither counts as
        // verifying.
        ours = std::min(ours, t.nsecsElapsed() / 1e9);
        growthKiB = std::max(growthKiB, statusKiB("VmHWM:") - before);
        if (outcome != ombla::VerifyOutcome::signedOk)
            fail(QStringLiteral("verification failed: ") + ombla::wireName(outcome));

        QProcess sum;
        // The time for sha256sum includes starting its process.
        t.restart();
        sum.start(QStringLiteral("sha256sum"), {path});
        if (!sum.waitForFinished(600'000) || sum.exitCode() != 0)
            fail(QStringLiteral("sha256sum failed"));
        theirs = std::min(theirs, t.nsecsElapsed() / 1e9);
        // The output starts with the lower-case hex digest, followed by the file name, so a prefix
        // match is enough.
        if (!sum.readAllStandardOutput().startsWith(sha.toLatin1()))
            fail(QStringLiteral("sha256sum disagrees"));
    }
    const double mib = double(sizeMiB);
    // The size cancels out, leaving theirs / ours: 0.8 s against 1.0 s gives 1.25, and above 1
    // means verifyReleaseFile was faster.
    const double ratio = (mib / ours) / (mib / theirs);
    std::printf("file %lld MiB, best of %d round(s)\n", static_cast<long long>(sizeMiB), rounds);
    std::printf("verifyReleaseFile %.0f MiB/s, sha256sum %.0f MiB/s, ratio %.2f (target >= 0.80)\n",
                mib / ours, mib / theirs, ratio);
    // The targets are printed for the reader; missing one does not change the exit code.
    std::printf("resident memory growth %.1f MiB (target <= 8)\n", growthKiB / 1024.0);
    return 0;
}
