// The per-address allowance behind new accounts: a burst, then one use per
// refill; addresses of one host (an IPv6 /64, an IPv4-mapped address) share
// one allowance, other hosts have their own.
#include "server/games/AddressAllowance.h"

#include <gtest/gtest.h>

using server::games::AddressAllowance;

TEST(AddressAllowance, ABurstThenOneUsePerRefillForEachHost) {
    AddressAllowance allowance(3, 10.0);
    const auto t0 = AddressAllowance::Clock::now();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(allowance.take("203.0.113.7", t0)) << i;
    EXPECT_FALSE(allowance.take("203.0.113.7", t0));
    EXPECT_DOUBLE_EQ(allowance.waitSeconds("203.0.113.7", t0), 10.0);
    EXPECT_TRUE(allowance.take("203.0.113.8", t0)) << "another host has its own";
    EXPECT_FALSE(allowance.take("::ffff:203.0.113.7", t0)) << "the same host over IPv6";
    EXPECT_FALSE(allowance.take("203.0.113.7", t0 + std::chrono::seconds(9)));
    EXPECT_TRUE(allowance.take("203.0.113.7", t0 + std::chrono::seconds(10)));
    EXPECT_FALSE(allowance.take("203.0.113.7", t0 + std::chrono::seconds(10)));
    EXPECT_TRUE(allowance.take("203.0.113.7", t0 + std::chrono::hours(1)));

    for (int i = 0; i < 3; ++i) EXPECT_TRUE(allowance.take("2001:db8:1:2::" + std::to_string(i + 1), t0));
    EXPECT_FALSE(allowance.take("2001:db8:1:2:ffff:1:2:3", t0)) << "one /64 is one host";
    EXPECT_TRUE(allowance.take("2001:db8:1:3::1", t0));

    allowance.set(0, 10.0);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(allowance.take("203.0.113.9", t0)) << "0: no limit";
}

TEST(AddressAllowance, KeysAreTheHost) {
    const struct {
        const char* address;
        const char* key;
    } cases[] = {
        {"127.0.0.1", "127.0.0.1"},
        {"::ffff:127.0.0.1", "127.0.0.1"},
        {"2001:db8::1", "2001:0db8:0000:0000::/64"},
        {"2001:DB8:0:0:aaaa::", "2001:0db8:0000:0000::/64"},
        {"::1", "0000:0000:0000:0000::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& c : cases) EXPECT_EQ(AddressAllowance::keyOf(c.address), c.key) << c.address;
}
