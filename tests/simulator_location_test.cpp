/*
 * Checks how an install job finds the simulator's folder in a registry text, and how the registry
 * calls open, size and close keys. The table test writes one registry per row into a fresh world,
 * runs LocateSimulator() and compares the status and the directory it left behind. The other tests
 * take away the registry or the prefix, and walk through keys by handle. All of them end by
 * expecting no open key, so failing paths must close their keys too.
 */
#include "installer/install_job.h"
#include "platform/win/registry.h"
#include "tests/support/installer_world.h"

#include <gtest/gtest.h>

namespace {

const std::string header = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
// Four backslashes here are two in the registry text, which stand for one separator. The path is
// Software\Classes\Software\Querwerk\VTRX, which the Registry test reaches as Software below
// HKEY_CLASSES_ROOT.
const std::string key = "[Software\\\\Classes\\\\Software\\\\Querwerk\\\\VTRX] 1700000000\n";

TEST(SimulatorLocation, ReadsTheDirectoryFromTheRegistry) {
    struct Case {
        const char* what;
        // The complete registry text. The garbage row passes an explicit length because its
        // leading zero byte would otherwise end the string at once.
        std::string registry;
        InstallStatus status;
        // UTF-8, so the escape \xfc in the registry text comes back as the two bytes c3 bc. Empty
        // wherever the status is E_FAIL.
        std::string directory;
    } cases[] = {
        {"program file path",
         header + key +
             R"("AppPath"="C:\\Programme\\Vantrel\\Vantrel.exe")"
             "\n",
         S_OK, "C:\\Programme\\Vantrel\\"},
        {"ends with a backslash",
         header + key +
             R"("AppPath"="C:\\VTR\\")"
             "\n",
         S_OK, "C:\\VTR\\"},
        {"names a folder without backslash",
         header + key +
             R"("AppPath"="C:\\VTR")"
             "\n",
         S_OK, "C:\\"},
        {"key names in other letter case",
         header + "[software\\\\CLASSES\\\\Software\\\\querwerk\\\\vtrx]\n" +
             R"("apppath"="D:\\S\\s.exe")"
             "\n",
         S_OK, "D:\\S\\"},
        {"escapes",
         header + key +
             R"("AppPath"="C:\\Spiele \"neu\"\\Z\xfcge\\v.exe")"
             "\n",
         S_OK, "C:\\Spiele \"neu\"\\Z\xc3\xbcge\\"},
        {"typed string",
         header + key +
             R"("AppPath"=str(2):"C:\\V\\v.exe")"
             "\n",
         S_OK, "C:\\V\\"},
        {"carriage returns and other values",
         header + key + "\"Other\"=dword:00000001\r\n" +
             R"("AppPath"="C:\\V\\v.exe")"
             "\r\n",
         S_OK, "C:\\V\\"},
        {"value of another key",
         header + "[Software\\\\Classes\\\\Software\\\\Querwerk\\\\Other]\n" +
             R"("AppPath"="C:\\V\\v.exe")"
             "\n",
         E_FAIL, ""},
        {"key missing", header + "[Software\\\\Classes\\\\Software\\\\Querwerk]\n", E_FAIL, ""},
        {"value missing",
         header + key +
             R"("Path"="C:\\V\\v.exe")"
             "\n",
         E_FAIL, ""},
        {"no backslash at all",
         header + key +
             R"("AppPath"="vantrel.exe")"
             "\n",
         E_FAIL, ""},
        {"drive-relative: below the drive's current folder",
         header + key +
             R"("AppPath"="D:Vantrel\\Vantrel.exe")"
             "\n",
         E_FAIL, ""},
        {"relative: below the current directory",
         header + key +
             R"("AppPath"="Vantrel\\Vantrel.exe")"
             "\n",
         E_FAIL, ""},
        {"rooted without a drive",
         header + key +
             R"("AppPath"="\\opt\\Vantrel\\Vantrel.exe")"
             "\n",
         S_OK, "\\opt\\Vantrel\\"},
        {"259 characters fit", header + key + "\"AppPath\"=\"C:\\\\" + std::string(254, 'a') + "\\\\b\"\n",
         S_OK, "C:\\" + std::string(254, 'a') + "\\"},
        {"260 characters do not", header + key + "\"AppPath\"=\"C:\\\\" + std::string(255, 'a') + "\\\\b\"\n",
         E_FAIL, ""},
        {"unterminated text", header + key + "\"AppPath\"=\"C:\\\\V\\\\v.exe\n", E_FAIL, ""},
        {"binary garbage", std::string("\0\xff[\n\"AppPath\"=\x01", 14), E_FAIL, ""},
    };
    for (const Case& c : cases) {
        // World and job are new for each row, so a directory found by one row can't satisfy the
        // next.
        InstallerWorld world;
        world.writeRegistry(c.registry);
        InstallJob job(world.modelDirectory());
        // EXPECT lets the remaining rows run after a mismatch, and the row's text tells which one
        // failed.
        EXPECT_EQ(job.LocateSimulator(), c.status) << c.what;
        EXPECT_EQ(job.SimulatorDirectory(), c.directory) << c.what;
        EXPECT_EQ(win::openRegistryKeyCount(), 0u) << c.what;
    }
}

TEST(SimulatorLocation, MissingPrefixOrRegistryIsAFailedRead) {
    InstallerWorld world; // no system.reg written
    InstallJob job(world.modelDirectory());
    EXPECT_EQ(job.LocateSimulator(), E_FAIL);
    // The final 1 lets setenv replace a value that is already set.
    setenv("WINEPREFIX", (world.prefix() / "fehlt").c_str(), 1);
    EXPECT_EQ(job.LocateSimulator(), E_FAIL);
    EXPECT_EQ(win::openRegistryKeyCount(), 0u);
}

TEST(Registry, OpensKeysThatOnlyHoldKeysAndReportsTheNeededSize) {
    InstallerWorld world;
    world.registerSimulator();
    win::RegistryKey software = 0, product = 0;
    // ASSERT, because the calls below need both handles. The second open is relative to the first
    // handle, not to a root key.
    ASSERT_EQ(win::regOpenKeyEx(win::HKEY_CLASSES_ROOT, "Software", win::KEY_READ, &software),
              win::ERROR_SUCCESS);
    ASSERT_EQ(win::regOpenKeyEx(software, "Querwerk\\VTRX", win::KEY_READ, &product), win::ERROR_SUCCESS);
    char small[4];
    // Goes in as the buffer's capacity and comes back as the size needed: 32 characters and the
    // terminator make 33.
    std::uint32_t size = sizeof small;
    EXPECT_EQ(win::regQueryValueEx(product, "AppPath", small, &size), win::ERROR_MORE_DATA);
    EXPECT_EQ(size, std::string("C:\\Programme\\Vantrel\\Vantrel.exe").size() + 1);
    win::RegistryKey none = 0;
    // VTR is only the beginning of VTRX, so this fails if key names are matched by prefix. The
    // handle must stay 0.
    EXPECT_EQ(win::regOpenKeyEx(software, "Querwerk\\VTR", win::KEY_READ, &none), win::ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(none, 0u);
    EXPECT_EQ(win::regCloseKey(product), win::ERROR_SUCCESS);
    EXPECT_EQ(win::regCloseKey(software), win::ERROR_SUCCESS);
    // A closed handle must be refused, not counted down a second time.
    EXPECT_EQ(win::regCloseKey(software), win::ERROR_INVALID_HANDLE);
    EXPECT_EQ(win::openRegistryKeyCount(), 0u);
}

} // namespace
