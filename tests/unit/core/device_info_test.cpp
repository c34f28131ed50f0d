/*
 * Fills a DeviceInfo from replaceable sources, from the real machine and from a registry entry,
 * and compares its fields with the expected texts. The first tests pass a DeviceSources to
 * loadFrom, so they give the same result on every system. The real-machine test goes through load
 * and compares with what Qt reports, and the last one reads the provider with nothing set before
 * it.
 */
#include "state/device_entry.h"
#include "support/async_test.h"

#include <QCoreApplication>
#include <QSysInfo>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace ombla;

namespace {

TEST(DeviceInfoLoad, EverySourceFailingGivesTheDefaults)
{
    DeviceSources failing;
    failing.package = []() -> std::optional<PackageFacts> { throw std::runtime_error("no"); };
    failing.windows = []() -> std::optional<WindowsFacts> { throw std::runtime_error("no"); };
    failing.hostName = []() -> QString { throw std::runtime_error("no"); };
    // Blanks are no failure, yet they count as no answer: the version still comes out as
    // "unknown".
    failing.osVersion = [] { return QStringLiteral("   "); };
    failing.platform = QStringLiteral("linux");

    DeviceSources empty;
    empty.platform = QStringLiteral("linux");

    // A source that throws and a source left at its default must end in the same fallback values.
    for (const DeviceSources* sources : {&failing, &empty}) {
        const DeviceInfo info = DeviceInfo::loadFrom(*sources);
        EXPECT_EQ(info.name, "Ombla device");
        EXPECT_EQ(info.platform, "linux");
        EXPECT_EQ(info.osVersion, "unknown");
        EXPECT_EQ(info.appVersion, "1.0.0");
        EXPECT_EQ(info.build, "");
    }
}

TEST(DeviceInfoLoad, WindowsFactsNameTheSystem)
{
    struct Case
    {
        const char* product;
        int build;
        const char* display;
        const char* expected;
    };
    // The build number decides between 10 and 11, not the product name: 19045 stays 10, while
    // 22000 and up become 11. Just the first "Windows 10" in the name is replaced, a server name
    // stays as it is, and an empty display version adds no trailing space.
    const Case cases[] = {
        {"Windows 10 Pro", 22631, "23H2", "Windows 11 Pro 23H2"},
        {"Windows 10 Pro", 19045, "22H2", "Windows 10 Pro 22H2"},
        {"Windows 10 Home Windows 10", 22000, "21H2", "Windows 11 Home Windows 10 21H2"},
        {"Windows 10 Enterprise", 22621, "", "Windows 11 Enterprise"},
        {"Windows Server 2022", 20348, "21H2", "Windows Server 2022 21H2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.product);
        DeviceSources s;
        s.platform = QStringLiteral("windows");
        s.package = [] { return std::optional<PackageFacts>({"1.1.0+133", "133"}); };
        // Holds the loop's row by reference, which works because loadFrom runs before the row goes
        // out of scope.
        s.windows = [&] {
            return std::optional<WindowsFacts>({QStringLiteral("DESK-1"),
                                                QString::fromLatin1(c.product), c.build,
                                                QString::fromLatin1(c.display)});
        };
        // Differs from DESK-1, so the name check shows that the Windows facts win over the host
        // name.
        s.hostName = [] { return QStringLiteral("not used"); };
        const DeviceInfo info = DeviceInfo::loadFrom(s);
        EXPECT_EQ(info.osVersion, QString::fromLatin1(c.expected));
        EXPECT_EQ(info.name, "DESK-1");
        EXPECT_EQ(info.platform, "windows");
        EXPECT_EQ(info.appVersion, "1.1.0+133");
        EXPECT_EQ(info.build, "133");
    }
}

TEST(DeviceInfoLoad, TheRealMachine)
{
    const QString before = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion(QStringLiteral("7.3.1"));
    const DeviceInfo info = test::run(DeviceInfo::load());
    // The version belongs to the whole process, so it is put back before the checks for the sake
    // of later tests.
    QCoreApplication::setApplicationVersion(before);

    EXPECT_EQ(info.appVersion, "7.3.1");
#ifdef Q_OS_WIN
    EXPECT_EQ(info.platform, "windows");
#else
    EXPECT_EQ(info.platform, "linux");
    // A machine may report no host name, and then there is nothing to compare with.
    if (!QSysInfo::machineHostName().isEmpty()) {
        EXPECT_EQ(info.name, QSysInfo::machineHostName());
    }
    if (!QSysInfo::prettyProductName().isEmpty()) {
        EXPECT_EQ(info.osVersion, QSysInfo::prettyProductName());
    }
#endif
}

TEST(DeviceInfoEntry, DefaultsWithoutAStartValue)
{
    reg::Registry r;
    const DeviceInfo info = r.read(deviceInfoProvider);
    EXPECT_EQ(info.name, "Ombla device");
    // This default is a fixed text, expected on Linux too, unlike the platform that load finds.
    EXPECT_EQ(info.platform, "windows");
    EXPECT_EQ(info.osVersion, "unknown");
    EXPECT_EQ(info.appVersion, "1.0.0");
    EXPECT_EQ(info.build, "");
}

} // namespace
