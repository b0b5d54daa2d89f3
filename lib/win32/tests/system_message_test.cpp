// The system's words for an error code, as the tools put them in their one-line messages.
#include <gtest/gtest.h>

#include <string>

#include "win32/system_message.h"

namespace {

TEST(SystemMessage, IsOneLineWithoutItsFullStop) {
    const std::string said = win32::SystemMessage(ERROR_MOD_NOT_FOUND);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.find_first_of("\r\n"), std::string::npos) << said;
    EXPECT_NE(said.back(), '.') << said;
    EXPECT_NE(said.back(), ' ') << said;
}

TEST(SystemMessage, FillsTheSystemsInsertsWithTheFile) {
    // "Bad EXE format for %1." in the system's own words, with an insert for the file.
    const std::string said = win32::SystemMessage(ERROR_BAD_EXE_FORMAT);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.find('%'), std::string::npos) << said;
    EXPECT_NE(said.find("the file"), std::string::npos) << said;
}

TEST(SystemErrorText, GivesTheCodeBesideTheWordsOrAlone) {
    EXPECT_EQ(win32::SystemErrorText(ERROR_MOD_NOT_FOUND),
              win32::SystemMessage(ERROR_MOD_NOT_FOUND) + " (error 126)");
    EXPECT_EQ(win32::SystemErrorText(0x2FFFFFFF), "system error 805306367");
}

}  // namespace
