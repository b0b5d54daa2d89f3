// The block reader in this process, against a thread that rewrites the block's numbers as fast
// as it can: a number is read in one piece, so it is always one that was stored.
#include <cstdint>
#include <ostream>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "viewer/block_reader.h"
#include "tools/blockpub/shared_block.h"
#include "testing/viewer/viewer_testing.h"
#include "testing/test_helpers.h"

namespace {

using viewer_testing::FlipCase;
using viewer_testing::FlipCases;

class BlockReaderWhileWritten : public testing::TestWithParam<FlipCase> {};

// A tight loop of reads meets the writer far more often than presses of the viewer do: with
// each number put together from four separate byte reads, some fifty of the million reads came
// out torn on the development machine in every run.
TEST_P(BlockReaderWhileWritten, ReadsEachNumberWhole) {
    constexpr int Reads = 1000000;
    const FlipCase& row = GetParam();
    const std::string first = std::to_string(static_cast<int32_t>(row.first));
    const std::string second = std::to_string(static_cast<int32_t>(row.second));
    // A block of a name of this process's own, so that it meets neither the one the viewer's
    // tests publish nor that of another row run at the same time.
    auto block = blockpub::SharedBlock::Create({.name = "blockpeek.block_reader_test." +
                                                        std::to_string(GetCurrentProcessId())})
                     .value();
    const auto* view = reinterpret_cast<const InfoBlock*>(block.Bytes().data());
    const auto flipper = viewer_testing::NumberFlipper::Start(block.Bytes(), row.first, row.second);
    ASSERT_TRUE(flipper) << flipper.error();

    // On a busy machine the writer's thread may not have run yet, or may sit out a whole batch of
    // reads: the reads go on, for a bounded time, until both words have come up.
    int torn = 0;
    int reads = 0;
    std::string firstTorn;
    std::set<std::string> seen;
    const ULONGLONG deadline = GetTickCount64() + 20000;
    while (reads < Reads || (seen.size() < 2 && GetTickCount64() < deadline)) {
        std::string shown = ReadBlockNumber(view, reads++ % 8);
        if (shown == first || shown == second) {
            seen.insert(std::move(shown));
        } else if (torn++ == 0) {
            firstTorn = std::move(shown);
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads; the first showed " << firstTorn;
    // Both words came up: the writer was running while the numbers were read.
    EXPECT_EQ(seen.size(), 2u) << "after " << reads << " reads and " << (*flipper)->Rounds()
                               << " rounds";
}

INSTANTIATE_TEST_SUITE_P(Words, BlockReaderWhileWritten, testing::ValuesIn(FlipCases),
                         test_helpers::CaseName);

}  // namespace
