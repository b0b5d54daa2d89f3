// Result: a value and a failure never pass for each other, and reading the wrong side of one is
// refused rather than undefined.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

#include "result/result.h"

namespace {

using result::Failure;
using result::Result;

// An error as a caller that must tell failures apart gets it.
struct KindedError {
    enum class Kind { NotFound, Failed };
    Kind kind;
    // RequireValue finds the text through a member of this name, because KindedError itself does
    // not convert to std::string.
    std::string message;
};

// A bare error is no failure: only Failure(...) makes one.
static_assert(!std::is_constructible_v<Result<int>, std::string>);
// Refused twice over: an int cannot be built from a KindedError, and the failing constructor
// deduces its type only from a Failure.
static_assert(!std::is_constructible_v<Result<int, KindedError>, KindedError>);
static_assert(!std::is_constructible_v<Result<void>, std::string>);

Result<std::string> Name(bool found) {
    // Both returns start from text; the Failure wrapper alone sends this one to the error side of
    // the variant.
    if (!found) return Failure("no name");
    return std::string("a name");
}

TEST(Result, OfAStringTellsTheValueFromTheFailure) {
    const Result<std::string> value = Name(true);
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(*value, "a name");
    EXPECT_EQ(value->size(), 6u);

    const Result<std::string> failure = Name(false);
    EXPECT_FALSE(failure);
    EXPECT_EQ(failure.error(), "no name");

    // A value that reads like a message is still a value.
    const Result<std::string> text = std::string("cannot be opened");
    EXPECT_TRUE(text.has_value());
}

TEST(Result, AskedForTheWrongSideThrowsALogicError) {
    const Result<int> failure = Failure("the file is empty");
    // EXPECT_THROW would check only the type, so the exception is caught by hand to see that its
    // text carries the failure's own message.
    try {
        (void)failure.value();
        ADD_FAILURE() << "a failure gave a value";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("the file is empty"), std::string::npos)
            << error.what();
    }
    // The dereference goes through value(), so it makes the same check and throws too.
    EXPECT_THROW((void)*failure, std::logic_error);

    // Takes the other branch of RequireValue, which appends `error.message` where the error is a
    // struct.
    const Result<int, KindedError> kinded =
        Failure(KindedError{KindedError::Kind::Failed, "no block"});
    try {
        (void)kinded.value();
        ADD_FAILURE() << "a failure gave a value";
    } catch (const std::logic_error& error) {
        EXPECT_NE(std::string(error.what()).find("no block"), std::string::npos) << error.what();
    }

    const Result<int> success = 7;
    EXPECT_THROW((void)success.error(), std::logic_error);
    const Result<void> done;
    EXPECT_THROW((void)done.error(), std::logic_error);
}

TEST(Result, KeepsTheKindOfAStructuredError) {
    const Result<int, KindedError> failure =
        Failure(KindedError{KindedError::Kind::NotFound, "not there"});
    ASSERT_FALSE(failure.has_value());
    EXPECT_EQ(failure.error().kind, KindedError::Kind::NotFound);
    EXPECT_EQ(failure.error().message, "not there");
}

TEST(Result, OfVoidIsDoneOrFailed) {
    // The empty braces call the default constructor, which exists only when T is void.
    const Result<void> done = {};
    EXPECT_TRUE(done.has_value());
    const Result<void> failed = Failure(std::string("cannot create the window (error ") + "5)");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "cannot create the window (error 5)");
}

TEST(Result, HandsOverAValueThatCanOnlyBeMoved) {
    Result<std::unique_ptr<int>> owned = std::make_unique<int>(42);
    ASSERT_TRUE(owned);
    // The move selects the overload of value() that returns an rvalue; the others give an lvalue,
    // from which a unique_ptr cannot be initialised.
    const std::unique_ptr<int> taken = std::move(owned).value();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(*taken, 42);

    Result<std::unique_ptr<int>> moved = std::make_unique<int>(7);
    const Result<std::unique_ptr<int>> elsewhere = std::move(moved);
    // The first star opens the Result, the second follows the pointer inside it.
    EXPECT_EQ(**elsewhere, 7);
}

}  // namespace
