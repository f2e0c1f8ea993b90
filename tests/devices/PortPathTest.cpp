// Port names of the settings to device files.
#include "devices/PortPath.h"
#include "settings/Settings.h"
#include "support/TestEnv.h"

#include <gtest/gtest.h>

using namespace zarel;

// Checks the lookup from a port name in the settings to a device path. Two PortMap entries are
// written first, then a table runs through built-in names, mapped names, a plain path and names
// without a device.
TEST(PortPathTest, NamesMapToTheirDevices)
{
    zarel::test::ProgramDir dir;
    WriteSetting(dir.settingsPath(), "PortMap", "LPT2", "/dev/usb/lp0");
    WriteSetting(dir.settingsPath(), "PortMap", "Com3", "/tmp/pty-7");
    // LPT and COM names count from 1 and the device files from 0, so com10 gives /dev/ttyS9 and
    // LPT0 gives nothing. A PortMap entry wins over that rule, in whatever case it is written.
    static const struct {
        const char* name;
        const char* path;
    } cases[] = {
        {"LPT1", "/dev/lp0"},           {"lpt3", "/dev/lp2"},       {"Com1", "/dev/ttyS0"},
        {"COM4", "/dev/ttyS3"},         {"com10", "/dev/ttyS9"},    {"LPT2", "/dev/usb/lp0"},
        {"lpt2", "/dev/usb/lp0"},       {"COM3", "/tmp/pty-7"},     {"/dev/usb/lp1", "/dev/usb/lp1"},
        {"LPT0", ""},                   {"LPT", ""},             {"USB|Receipt printer", ""},
        {"usb|Receipt printer", ""},    {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PortPath(dir.settingsPath(), c.name).toStdString(), c.path) << '"' << c.name << '"';
    EXPECT_TRUE(IsSpoolerPort("USB|Receipt printer"));
    EXPECT_FALSE(IsSpoolerPort("LPT1"));
}
