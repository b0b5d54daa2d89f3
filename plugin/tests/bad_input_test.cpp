// What the plug-in answers when the host breaks the protocol: no record where one is needed, no
// instance where one is needed. Each gets ResultUnhandled, changes nothing, draws nothing and
// allocates nothing; none of them crashes.
#include <cstdint>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "plugin_fixture.h"
#include "testing/test_helpers.h"

namespace tintvis_test {
namespace {

constexpr HostRect Area{20, 30, 80, 110};

// Starts each test with a live instance that has a window and a rendered record, so an unwanted
// change has something to alter.
class BadInput : public InstanceTest {
protected:
    void SetUpInstance() override {
        ASSERT_EQ(Show(state_, window_.Handle(), Area), ResultOk);
        ASSERT_EQ(Render(state_, &loud_), ResultOk);
        // Covers whatever the setup drew, so that later painting in the area would show against
        // the background.
        window_.Fill(Background);
        // The recorders come last, so the drawing and allocations of the setup are not in their
        // counts.
        gdi_ = std::make_unique<GdiRecorder>(module_.get());
        heap_ = std::make_unique<HeapRecorder>(module_.get());
        ASSERT_TRUE(gdi_->Installed());
        ASSERT_TRUE(heap_->Installed());
    }
    void TearDown() override {
        // Both recorders were built on the loaded module, so they go before the base TearDown;
        // left to the destructors they would outlive it.
        gdi_.reset();
        heap_.reset();
        PluginTest::TearDown();
    }

    // `before` must be a snapshot taken after the setup, since the setup itself changes the state.
    void ExpectNoEffect(const std::vector<uint8_t>& before) {
        EXPECT_EQ(Snapshot(state_), before);
        EXPECT_EQ(gdi_->TotalCount(), 0u);
        EXPECT_EQ(heap_->AllocationCount(), 0u);
        EXPECT_EQ(heap_->ReleaseCount(), 0u);
        ExpectShows(window_, Area, Background);
    }

    const RenderData loud_ = MakeRecord({255, 255}, {255, 255});
    std::unique_ptr<GdiRecorder> gdi_;
    std::unique_ptr<HeapRecorder> heap_;
};

struct NamedCode {
    FourCharCode code;
    // Leaves out a code's trailing blank: CodeVon is "von " but is listed as "von", as gtest
    // allows no blanks in test names.
    const char* name;
};

const NamedCode codesTakingRecords[] = {
    {CodeInit, "init"}, {CodeShow, "show"}, {CodeSwin, "swin"},
    {CodeVrnd, "vrnd"}, {CodeVply, "vply"}, {CodeCtrk, "ctrk"},
};

class MissingRecord : public BadInput, public testing::WithParamInterface<NamedCode> {};

TEST_P(MissingRecord, IsUnhandledAndChangesNothing) {
    const auto before = Snapshot(state_);
    EXPECT_EQ(Send(state_, GetParam().code, nullptr), ResultUnhandled);
    // With both missing the answer is the same. For "init" a null instance is the normal case,
    // because that message creates the instance.
    EXPECT_EQ(Send(nullptr, GetParam().code, nullptr), ResultUnhandled);
    ExpectNoEffect(before);
}

INSTANTIATE_TEST_SUITE_P(Codes, MissingRecord, testing::ValuesIn(codesTakingRecords),
                         test_helpers::CaseName);

// "init" is absent because it needs no instance. "vevt" is refused with an instance too, so for it
// the checks for side effects matter most.
const NamedCode codesNeedingInstance[] = {
    {CodeShow, "show"}, {CodeSwin, "swin"}, {CodeHide, "hide"}, {CodeNull, "null"},
    {CodeVrnd, "vrnd"}, {CodeVupd, "vupd"}, {CodeVply, "vply"}, {CodeCtrk, "ctrk"},
    {CodeVstp, "vstp"}, {CodeVpau, "vpau"}, {CodeVunp, "vunp"}, {CodeSetp, "setp"},
    {CodeVon, "von"},   {CodeVoff, "voff"}, {CodeVevt, "vevt"},
};

class MissingInstance : public BadInput, public testing::WithParamInterface<NamedCode> {};

// Each code comes with a record of every kind it could take, so that only the instance is
// missing.
TEST_P(MissingInstance, IsUnhandledAndDrawsNothing) {
    // The message names no instance, but the live one is still compared, which would reveal a
    // handler that reached it some other way.
    const auto before = Snapshot(state_);
    // The members share one address, so `&record` fits whichever kind the code takes.
    union {
        WindowInfo window;
        RenderInfo render;
        PlaybackInfo playback;
    } record;
    const TrackRecord track{};
    const StreamRecord stream{};
    const FourCharCode code = GetParam().code;
    if (code == CodeShow || code == CodeSwin) {
        record.window = WindowInfo{window_.Handle(), Area, 0};
    } else if (code == CodeVrnd) {
        record.render = RenderInfo{&loud_, 1};
    } else {
        // Codes that take no record, such as "hide", land here too and get a non-null pointer they
        // have no use for.
        record.playback = PlaybackInfo{&track, &stream};
    }

    EXPECT_EQ(Send(nullptr, code, &record), ResultUnhandled);

    ExpectNoEffect(before);
}

INSTANTIATE_TEST_SUITE_P(Codes, MissingInstance, testing::ValuesIn(codesNeedingInstance),
                         test_helpers::CaseName);

TEST_F(BadInput, EntryInitWithoutRecordIsUnhandledAndCallsNothing) {
    // Compared as a difference, so calls counted earlier do not matter. Without the record there
    // is no host procedure to register with.
    const int strayBefore = StrayHostCalls();
    EXPECT_EQ(pluginMain_(CodeInit, nullptr), ResultUnhandled);
    EXPECT_EQ(StrayHostCalls(), strayBefore);
    EXPECT_EQ(heap_->AllocationCount(), 0u);
    EXPECT_EQ(gdi_->TotalCount(), 0u);
}

}  // namespace
}  // namespace tintvis_test
