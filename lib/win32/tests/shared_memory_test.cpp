// Named shared memory, made and opened by name within this process as another process would.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "win32/shared_memory.h"

namespace {

using win32::SharedMemory;
using Kind = win32::SharedMemoryError::Kind;

// A name no other test program uses.
std::string NameOf(const char* what) {
    // The process id keeps apart two runs at the same time, and `what` the tests within one run.
    return "win32_shared_memory_test." + std::to_string(GetCurrentProcessId()) + "." + what;
}

TEST(SharedMemory, IsMadeZeroFilledAndSeenByName) {
    const std::string name = NameOf("seen");
    auto made = SharedMemory::Create(name, 100);
    // The streamed text is evaluated only when the assertion fails, so error() is not asked of a
    // success.
    ASSERT_TRUE(made) << made.error().message;
    const auto* bytes = static_cast<const unsigned char*>(made->View());
    for (size_t i = 0; i < 100; ++i) ASSERT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_GE(made->CommittedBytes(), 100u) << "the section, rounded up to pages";

    auto opened = SharedMemory::Open(name);
    ASSERT_TRUE(opened) << opened.error().message;
    // Differing addresses make the check below meaningful: the text written through one view has
    // to arrive through the other.
    EXPECT_NE(opened->View(), made->View()) << "a view of its own";
    // Six bytes: the five letters and their NUL.
    std::memcpy(made->View(), "seven", 6);
    EXPECT_STREQ(static_cast<const char*>(opened->View()), "seven");
}

TEST(SharedMemory, RefusesANameThatIsTakenAndOneThatIsNot) {
    const std::string name = NameOf("taken");
    {
        auto first = SharedMemory::Create(name, 64);
        ASSERT_TRUE(first) << first.error().message;
        // This refused call got a handle to the first section as well. Had it kept that handle,
        // the name would outlive the block and the Open after it would succeed.
        const auto again = SharedMemory::Create(name, 64);
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().kind, Kind::AlreadyExists);
        EXPECT_EQ(again.error().message, "the shared memory " + name + " exists already");
    }
    // Gone with its one owner: the name is free again, and opens nothing.
    const auto gone = SharedMemory::Open(name);
    ASSERT_FALSE(gone);
    EXPECT_EQ(gone.error().kind, Kind::NotFound);
    EXPECT_EQ(gone.error().message.rfind("cannot open the shared memory " + name + ": ", 0), 0u)
        << gone.error().message;
    // The words vary with the system's language, so the test looks for the code,
    // ERROR_FILE_NOT_FOUND.
    EXPECT_NE(gone.error().message.find("(error 2)"), std::string::npos)
        << "the system's words, with the code: " << gone.error().message;
}

TEST(SharedMemory, ReservedPagesAreNoneToTouch) {
    const std::string name = NameOf("reserved");
    auto made = SharedMemory::Create(name, 4096, SharedMemory::Pages::ReserveOnly);
    ASSERT_TRUE(made) << made.error().message;
    EXPECT_NE(made->View(), nullptr) << "the view maps";
    // The size asked for was 4096, yet the pages' state is reserved, not committed, which makes
    // the answer 0.
    EXPECT_EQ(made->CommittedBytes(), 0u);
    auto opened = SharedMemory::Open(name);
    ASSERT_TRUE(opened) << opened.error().message;
    // Open is never told which Pages the maker chose; it can learn this only by querying its own
    // view.
    EXPECT_EQ(opened->CommittedBytes(), 0u) << "as the opener's view finds it";
}

// Covers the default constructor, the one way to have a SharedMemory without going through Create
// or Open.
TEST(SharedMemory, AnEmptyOwnerHoldsNothing) {
    const SharedMemory none;
    EXPECT_EQ(none.Mapping(), nullptr);
    EXPECT_EQ(none.View(), nullptr);
    EXPECT_EQ(none.CommittedBytes(), 0u);
}

}  // namespace
