// The memory of the instances, counted through the real DLL's import table: one block from the
// process heap per "init", cleared by the plug-in itself and given back by "clr ", none for
// anything else, and an answer of its own when the heap has none to give.
#include <cstdint>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "plugin_fixture.h"

namespace tintvis_test {
namespace {

class InstanceMemory : public PluginTest {
protected:
    void SetUp() override {
        PluginTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        recorder_ = std::make_unique<HeapRecorder>(module_.get());
        ASSERT_TRUE(recorder_->Installed());
    }
    void TearDown() override {
        recorder_.reset();  // while the DLL whose imports it patched is still loaded
        PluginTest::TearDown();
    }

    std::unique_ptr<HeapRecorder> recorder_;
};

TEST_F(InstanceMemory, InitTakesOneZeroFilledStateFromTheProcessHeapAndClrGivesItBack) {
    VisualInitInfo info;
    std::memset(&info, 0x5A, sizeof info);
    info.hostCookie = 0xDEADBEEF;
    info.hostProc = 0x0BADF00D;

    ASSERT_EQ(handler_(CodeInit, &info, reinterpret_cast<void*>(0x1234)), ResultOk);

    ASSERT_EQ(recorder_->AllocationCount(), 1u);
    const HeapAllocation& allocation = recorder_->Allocations()[0];
    EXPECT_EQ(allocation.heap, GetProcessHeap());
    EXPECT_EQ(allocation.size, sizeof(VisualState));
    // The plug-in clears the block with its own ZeroFill, as it does all its clearing.
    EXPECT_EQ(allocation.flags & HEAP_ZERO_MEMORY, 0u);
    ASSERT_NE(allocation.block, nullptr);
    EXPECT_EQ(info.instanceRef, allocation.block);

    // The recorder hands out poisoned blocks: a byte the plug-in did not clear shows.
    auto* state = static_cast<VisualState*>(info.instanceRef);
    EXPECT_EQ(state->hostCookie, 0xDEADBEEFu);
    EXPECT_EQ(state->hostProc, 0x0BADF00Du);
    const auto bytes = Snapshot(state);
    for (std::size_t offset = offsetof(VisualState, targetWindow); offset < bytes.size();
         ++offset) {
        ASSERT_EQ(bytes[offset], 0) << "offset " << offset;
    }

    EXPECT_EQ(handler_(CodeClr, nullptr, state), ResultOk);
    ASSERT_EQ(recorder_->ReleaseCount(), 1u);
    const HeapRelease& release = recorder_->Releases()[0];
    EXPECT_EQ(release.heap, GetProcessHeap());
    EXPECT_EQ(release.block, allocation.block);
    EXPECT_TRUE(release.result);
    EXPECT_EQ(recorder_->AllocationCount(), 1u);
}

TEST_F(InstanceMemory, FailedAllocationAnswersNoMemoryAndLeavesInstanceRefAlone) {
    VisualInitInfo info;
    std::memset(&info, 0x5A, sizeof info);
    void* const hostsValue = reinterpret_cast<void*>(0x76543210);
    info.instanceRef = hostsValue;
    recorder_->failAllocations = true;

    EXPECT_EQ(handler_(CodeInit, &info, nullptr), ResultNoMemory);

    EXPECT_EQ(info.instanceRef, hostsValue);
    EXPECT_EQ(recorder_->AllocationCount(), 1u);
    // Without a reference the host may still send "clr ": nothing to free.
    EXPECT_EQ(handler_(CodeClr, nullptr, nullptr), ResultOk);
    EXPECT_EQ(recorder_->ReleaseCount(), 0u);

    // The next "init" with memory to spare succeeds.
    recorder_->failAllocations = false;
    EXPECT_NE(CreateInstance(), nullptr);
}

TEST_F(InstanceMemory, NoOtherMessageAllocatesOrFrees) {
    VisualState* state = CreateInstance();
    ASSERT_NE(state, nullptr);
    TestWindow window{100, 100, 160, 120};
    ASSERT_EQ(Show(state, window.Handle(), {0, 0, 50, 50}), ResultOk);
    recorder_->Clear();

    const RenderData loud = MakeRecord({255, 0}, {1, 200});
    const TrackRecord track{};
    const StreamRecord stream{};
    PlaybackInfo playback{&track, &stream};
    WindowInfo target{window.Handle(), {10, 10, 40, 40}, 0};
    for (int round = 0; round < 5000; ++round) {
        ASSERT_EQ(Render(state, round % 3 == 0 ? nullptr : &loud, static_cast<uint32_t>(round)),
                  ResultOk);
        ASSERT_EQ(Send(state, CodeNull), ResultOk);
    }
    for (FourCharCode code : {CodeVupd, CodeVpau, CodeVunp, CodeVstp, CodeHide, CodeSetp, CodeVon,
                              CodeVoff, CodeVevt}) {
        Send(state, code);
    }
    EXPECT_EQ(Send(state, CodeVply, &playback), ResultOk);
    EXPECT_EQ(Send(state, CodeCtrk, &playback), ResultOk);
    EXPECT_EQ(Send(state, CodeSwin, &target), ResultOk);
    EXPECT_EQ(Send(state, CodeShow, &target), ResultOk);

    EXPECT_EQ(recorder_->AllocationCount(), 0u);
    EXPECT_EQ(recorder_->ReleaseCount(), 0u);
}

}  // namespace
}  // namespace tintvis_test
