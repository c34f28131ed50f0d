// libmpv playing a clip through the stream proxy while the file is still
// arriving: it opens from the first bytes, waits for the rest through the
// proxy (which points the engine at every read) and plays to the true end.
#include "media_support.h"
#include "support/async_test.h"
#include "support/qt_print.h"
#include "unit/streaming/proxy_rig.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;
using namespace std::chrono_literals;

namespace {

TEST(MpvHttpProxy, PlaysAGrowingClipToItsEnd)
{
    ProxyRig rig;
    QFile source(clip(QStringLiteral("tracks.mkv")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const QString partial = rig.path(QStringLiteral("Film.mkv.omblapart"));
    writeFile(partial, bytes);
    // A steady download of about 160 KB/s, much faster than the clip plays,
    // from the first 32 KiB on; the index at the end comes last.
    rig.engine->waitMs = 50;
    rig.engine->growPerWait = 8 * 1024;
    auto& e = rig.engine->add(QStringLiteral("j"), QStringLiteral("Film.mkv"), bytes.size(),
                              partial, 32 * 1024);
    const QString url = rig.urlFor(QStringLiteral("j"));

    auto p = nullPlayer(url);
    ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms; }, 30000))
        << "error: " << p->state().error.value_or(QString()).toStdString();
    EXPECT_LT(e.have, bytes.size()) << "opened before the whole file was there";
    EXPECT_NEAR(std::chrono::duration<double>(p->state().duration).count(), 10.0, 0.2);
    run(p->play());
    ASSERT_TRUE(waitUntil([&] { return p->state().completed || p->state().error; }, 60000));
    EXPECT_FALSE(p->state().error) << p->state().error->toStdString();
    EXPECT_TRUE(p->state().completed);
    EXPECT_GT(rig.engine->focused.size(), 1u);
    p.reset();
    EXPECT_TRUE(pollUntil([&] { return openCount(partial) == 0; }, 10000));
}

} // namespace
