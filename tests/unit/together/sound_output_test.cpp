// What the clip pool agrees to open, without starting a player.

#include "together/sound_output.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// The pool decides from the text of an address alone, so no request is made here. A path starting
// with one slash belongs to the server; a full address must match its scheme, host and port, with
// the host's letter case ignored.
TEST(PooledSoundOutput, ServerClipsComeOnlyFromTheSignedInServer)
{
    const QString server = "https://home.example:8443";
    struct Case
    {
        const char* url;
        bool accepted;
    } cases[] = {
        {"/api/packs/clips/81.m4a", true},
        {"https://home.example:8443/media/a.m4a", true},
        {"https://HOME.example:8443/media/a.m4a", true},
        {"http://home.example:8443/media/a.m4a", false},
        {"https://home.example/media/a.m4a", false},
        {"https://other.example:8443/a.m4a", false},
        {"//other.example/a.m4a", false},
        {"https://user@home.example:8443/a.m4a", false},
        {"file:///etc/passwd", false},
        {"a.m4a", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PooledSoundOutput::acceptsServerAddress(c.url, server), c.accepted) << c.url;
    // Port 80 is what http means without a port, so both spellings name one server.
    EXPECT_TRUE(
        PooledSoundOutput::acceptsServerAddress("http://10.0.0.2/a.m4a", "http://10.0.0.2:80"));
}

TEST(PooledSoundOutput, BuiltinClipsAreCopiedOutOnceAndStayInTheirFolder)
{
    QTemporaryDir dir;
    PooledSoundOutput::Options o;
    o.clipsDir = dir.path();
    PooledSoundOutput pool(o);
    // The leading "assets/" is dropped below clipsDir, while the source is the Qt resource of the
    // full name.
    const auto file = pool.builtinFile("assets/sounds/plus/party_horn.m4a");
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, dir.filePath("sounds/plus/party_horn.m4a"));
    EXPECT_EQ(QFileInfo(*file).size(), QFile(":/assets/sounds/plus/party_horn.m4a").size());
    EXPECT_FALSE(QFileInfo(*file + ".tmp").exists());
    // A truncated copy (an interrupted run) is made again.
    {
        QFile f(*file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // One byte leaves a file that exists but has the wrong size, so existence alone must not
        // count as done.
        f.write("x");
    }
    ASSERT_TRUE(pool.builtinFile("assets/sounds/plus/party_horn.m4a"));
    EXPECT_EQ(QFileInfo(*file).size(), QFile(":/assets/sounds/plus/party_horn.m4a").size());
    // Without "assets/" this would climb one level above clipsDir.
    EXPECT_FALSE(pool.builtinFile("assets/sounds/../../x.m4a"));
    EXPECT_FALSE(pool.builtinFile("assets/sounds/missing.m4a"));
}

} // namespace
