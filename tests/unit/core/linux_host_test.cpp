/*
 * Checks how a LinuxHost, a plain value of process facts, turns its environment, executable path
 * and package-list flag into a package kind, optional settings and an architecture name. All but
 * the last test fill the struct by hand, so their results don't depend on the machine running
 * them. The last one goes through current() and compares the result with the real process.
 */
#include "core/linux_host.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Leaves runtimeVersion at its default, which is enough here because only arch() is tested against
// it, on hosts built separately.
LinuxHost host(QHash<QString, QString> env, QString exe = {}, bool dpkg = false)
{
    LinuxHost h;
    h.environment = std::move(env);
    h.executable = std::move(exe);
    h.dpkgListed = dpkg;
    return h;
}

TEST(LinuxHost, PackageFromEnvironmentImageAndPackageList)
{
    struct Case
    {
        const char* name;
        LinuxHost host;
        LinuxPackage expected;
    };
    // The rows pin the precedence: a known OMBLA_PACKAGE wins even over APPIMAGE, then a non-empty
    // APPIMAGE, then the deb test, with Bundle as the fallback. Deb needs both the list flag and a
    // path inside /opt/ombla; /opt/omblax shares the prefix but must not match.
    const Case cases[] = {
        {"chosen appimage", host({{"OMBLA_PACKAGE", "appimage"}}), LinuxPackage::AppImage},
        {"chosen deb inside an AppImage",
         host({{"OMBLA_PACKAGE", "deb"}, {"APPIMAGE", "/home/a/Ombla.AppImage"}}),
         LinuxPackage::Deb},
        {"unknown choice falls through", host({{"OMBLA_PACKAGE", "snap"}}), LinuxPackage::Bundle},
        {"AppImage path", host({{"APPIMAGE", "/home/a/Ombla.AppImage"}}), LinuxPackage::AppImage},
        {"empty AppImage path", host({{"APPIMAGE", ""}}), LinuxPackage::Bundle},
        {"listed and under /opt/ombla", host({}, "/opt/ombla/ombla", true), LinuxPackage::Deb},
        {"listed but run from elsewhere", host({}, "/home/a/ombla/ombla", true),
         LinuxPackage::Bundle},
        {"under /opt/ombla but not listed", host({}, "/opt/ombla/ombla", false),
         LinuxPackage::Bundle},
        {"a look-alike folder", host({}, "/opt/omblax/ombla", true), LinuxPackage::Bundle},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.host.package(), c.expected) << c.name;
}

TEST(LinuxHost, OptionalFactsAndArchitecture)
{
    // A variable that is set but empty counts as absent, giving nullopt and not an empty string.
    EXPECT_EQ(host({{"APPIMAGE", "/a.AppImage"}}).appImagePath(), QString("/a.AppImage"));
    EXPECT_EQ(host({{"APPIMAGE", ""}}).appImagePath(), std::nullopt);
    EXPECT_EQ(host({}).appImagePath(), std::nullopt);
    EXPECT_EQ(host({{"OMBLA_LOCAL_BOX", "https://127.0.0.1:8443"}}).localBox(),
              QString("https://127.0.0.1:8443"));
    EXPECT_EQ(host({{"OMBLA_LOCAL_BOX", ""}}).localBox(), std::nullopt);

    // The match ignores case and works in the middle of a longer text, as the quoted linux_AARCH64
    // shows. Whatever isn't recognised as ARM, even riscv64 or an empty text, yields x64.
    const std::pair<const char*, const char*> arches[] = {
        {"arm64-little_endian-lp64", "arm64"},
        {"3.4.0 (stable) on \"linux_AARCH64\"", "arm64"},
        {"x86_64-little_endian-lp64", "x64"},
        {"riscv64-little_endian-lp64", "x64"},
        {"", "x64"},
    };
    for (const auto& [runtime, arch] : arches) {
        LinuxHost h;
        h.runtimeVersion = QString::fromLatin1(runtime);
        EXPECT_EQ(h.arch(), QString::fromLatin1(arch)) << runtime;
    }
}

TEST(LinuxHost, CurrentReadsThisProcess)
{
    const LinuxHost h = LinuxHost::current();
    EXPECT_FALSE(h.executable.isEmpty());
    EXPECT_TRUE(h.executable.startsWith(QLatin1Char('/')));
    EXPECT_EQ(h.environment.value("PATH"), qEnvironmentVariable("PATH"));
#if defined(Q_PROCESSOR_ARM_64)
    EXPECT_EQ(h.arch(), "arm64");
#elif defined(Q_PROCESSOR_X86_64)
    EXPECT_EQ(h.arch(), "x64");
#endif
}

} // namespace
