// hostsim's --size: the client area the window opens with, in the bounds of size= of --actions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/hostsim/command_line.h"

namespace {

TEST(ParseCommandLine, TakesTheWindowsFirstSize) {
    const auto parsed = hostsim::ParseCommandLine({"--size", "640x360"});
    ASSERT_TRUE(parsed.has_value()) << parsed.error();
    EXPECT_EQ(parsed->windowWidth, 640);
    EXPECT_EQ(parsed->windowHeight, 360);
    // Both bounds are inclusive, so the smallest and the largest size must themselves be accepted.
    for (const char* bounds : {"64x64", "4096x4096"}) {
        const auto at = hostsim::ParseCommandLine({"--size", bounds});
        EXPECT_TRUE(at.has_value()) << bounds;
    }
    const auto unsaid = hostsim::ParseCommandLine({});
    ASSERT_TRUE(unsaid.has_value()) << unsaid.error();
    EXPECT_EQ(unsaid->windowWidth, 0);  // the player's own
}

TEST(ParseCommandLine, RefusesASizeOutOfBoundsOrMisspelt) {
    // The first two sizes are one pixel outside a bound, in width and then in height. The others
    // break the form: a missing separator or number, a sign, a capital X, a third number, and a
    // width too large for 32 bits, which must be refused rather than wrap into range.
    for (const char* size : {"63x200", "640x4097", "640", "640x", "x480", "-640x480", "640X480",
                             "640x480x2", "99999999999x2"}) {
        SCOPED_TRACE(size);
        const auto parsed = hostsim::ParseCommandLine({"--size", size});
        ASSERT_FALSE(parsed.has_value());
        EXPECT_EQ(parsed.error(),
                  std::string("--size needs WIDTHxHEIGHT in pixels, from 64x64 to 4096x4096, not "
                              "\"") +
                      size + "\"");
    }
    // The size is valid here, so only its pairing with --validate can cause the refusal.
    const auto refused = hostsim::ParseCommandLine({"--validate", "--size", "640x480"});
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "--validate plays nothing, so it cannot go with --size");
}

}  // namespace
