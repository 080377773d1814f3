// The start-up override of the module's address and port.
#include "link/DeviceEnvironment.h"
#include "tests/link/NetTestSupport.h"

#include <gtest/gtest.h>

// Runs a table of address and port pairs through ApplyDeviceEnvironment, then compares its return
// value and the shared DeviceAddress and DevicePort with the row. The return value counts the
// settings that were accepted, from 0 to 2. The two variables are judged separately, so a good
// address beside an empty port gives 1 and changes the address alone.
TEST(DeviceEnvironment, AppliesValidValuesAndIgnoresTheRest) {
    struct Case {
        const char* address;  // null: variable not set
        const char* port;
        int applied;
        const char* wantAddress;
        std::uint16_t wantPort;
    };
    const Case cases[] = {
        {nullptr, nullptr, 0, "10.10.100.254", 8899},
        {"127.0.0.1", "18899", 2, "127.0.0.1", 18899},
        {"127.0.0.2", nullptr, 1, "127.0.0.2", 8899},
        {nullptr, "1", 1, "10.10.100.254", 1},
        {nullptr, "65535", 1, "10.10.100.254", 65535},
        // Host names are never resolved; bad ports leave the default.
        {"localhost", "0", 0, "10.10.100.254", 8899},
        {"", "65536", 0, "10.10.100.254", 8899},
        {"127.0.0.1 ", "-1", 0, "10.10.100.254", 8899},
        {"10.0.0.300", "88a", 0, "10.10.100.254", 8899},
        {"192.168.4.1", "", 1, "192.168.4.1", 8899},
    };
    for (const Case& c : cases) {
        // Starts the row from the defaults; rejected values are expected to leave exactly these,
        // so a value left over from the row before would break the comparison.
        nettest::DeviceTarget restore(QString::fromLatin1(kDefaultDeviceAddress),
                                      kDefaultDevicePort);
        QProcessEnvironment env;
        env.insert(QStringLiteral("UNRELATED"), QStringLiteral("1"));
        if (c.address) env.insert(QStringLiteral("KQ715_DEVICE_ADDRESS"), c.address);
        if (c.port) env.insert(QStringLiteral("KQ715_DEVICE_PORT"), c.port);
        SCOPED_TRACE(std::string(c.address ? c.address : "(unset)") + " / " +
                     (c.port ? c.port : "(unset)"));
        EXPECT_EQ(ApplyDeviceEnvironment(env), c.applied);
        EXPECT_EQ(DeviceAddress.get(), QString::fromLatin1(c.wantAddress));
        EXPECT_EQ(DevicePort.load(), c.wantPort);
    }
}
