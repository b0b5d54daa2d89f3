/*
 * Turns each host message into work on one VisualState block. The dispatcher turns away a missing
 * record or instance, casts the untyped pointers and calls a helper, which updates the state and
 * in several cases repaints from it. The helpers for show, render and playback messages
 * dereference what they are given unchecked, so the tests ahead of the switch must stay there.
 * Painting takes window and rectangle from the state, so a message that changes them has to store
 * them first.
 */
#include "visual_handler.h"

#include <windows.h>

#include "render.h"
#include "zero_fill.h"

namespace {

// Signed, because ZeroFill takes its count as int32_t.
constexpr int32_t TrackCopySize = sizeof(TrackRecord);
constexpr int32_t StreamCopySize = sizeof(StreamRecord);
constexpr int32_t VisualStateSize = sizeof(VisualState);

// Lists the codes whose record is dereferenced. A new case that reads its record must be added
// here too, or a null record would reach its helper.
bool TakesRecord(FourCharCode code) {
    return code == CodeInit || code == CodeShow || code == CodeSwin || code == CodeVrnd ||
           code == CodeVply || code == CodeCtrk;
}

void PaintTarget(const VisualState* state) {
    PaintLevelColour(state, state->targetWindow, &state->targetRect);
}

// Writes instanceRef only on success; after ResultNoMemory the host's record is unchanged.
ResultCode CreateInstance(VisualInitInfo* info) {
    auto* state = static_cast<VisualState*>(HeapAlloc(GetProcessHeap(), 0, sizeof(VisualState)));
    if (state == nullptr) {
        return ResultNoMemory;
    }
    // Cleared like everything else the plug-in clears: no target, not playing, peaks and copies
    // zero, and the padding too.
    ZeroFill(state, VisualStateSize);
    state->hostCookie = info->hostCookie;
    state->hostProc = info->hostProc;
    info->instanceRef = state;
    return ResultOk;
}

ResultCode DestroyInstance(VisualState* state) {
    // After a failed "init" the host has no reference and may send "clr " with none.
    if (state != nullptr) {
        HeapFree(GetProcessHeap(), 0, state);
    }
    return ResultOk;
}

ResultCode ShowTarget(VisualState* state, const WindowInfo* info) {
    state->targetOptions = info->options;
    const ResultCode result = ChangeTarget(state, info->window, &info->rect);
    if (result == ResultOk) {
        PaintTarget(state);
    }
    return result;
}

// Leaves isPlaying and the peaks alone: hidden during playback, the instance still counts as
// playing, and "null" messages still paint nothing.
ResultCode HideTarget(VisualState* state) {
    ChangeTarget(state, nullptr, nullptr);
    ZeroFill(&state->trackCopy, TrackCopySize);
    ZeroFill(&state->streamCopy, StreamCopySize);
    return ResultOk;
}

ResultCode Render(VisualState* state, const RenderInfo* info) {
    state->renderStamp = info->renderStamp;
    // Must precede the paint, which works from the state and would otherwise show the previous
    // render message's data.
    CaptureRenderData(state, info->renderData);
    PaintTarget(state);
    return ResultOk;
}

// Copies by value, so the host's records need not outlive the message. Each is handled separately:
// with a track but no stream, trackCopy is filled and streamCopy zeroed, so no old description
// lingers.
void CopyPlaybackRecords(VisualState* state, const PlaybackInfo* info) {
    if (info->trackRecord != nullptr) {
        state->trackCopy = *info->trackRecord;
    } else {
        ZeroFill(&state->trackCopy, TrackCopySize);
    }
    if (info->streamRecord != nullptr) {
        state->streamCopy = *info->streamRecord;
    } else {
        ZeroFill(&state->streamCopy, StreamCopySize);
    }
}

// "vstp" and "vpau": the picture goes black at once.
ResultCode HaltPlayback(VisualState* state) {
    state->isPlaying = 0;
    // Cleared before painting, or the last levels would be painted once more.
    ClearRenderState(state);
    PaintTarget(state);
    return ResultOk;
}

}  // namespace

ResultCode ChangeTarget(VisualState* state, HWND window, const HostRect* rect) {
    state->targetWindow = window;
    if (rect != nullptr) {
        state->targetRect = *rect;
    }
    return ResultOk;
}

ResultCode JUKORA_CALL HandleVisualMessage(FourCharCode code, void* record, void* instance) {
    if (record == nullptr && TakesRecord(code)) {
        return ResultUnhandled;
    }
    if (code == CodeInit) {
        return CreateInstance(static_cast<VisualInitInfo*>(record));
    }
    auto* state = static_cast<VisualState*>(instance);
    // Comes before the null test below, so that "clr " without an instance gets ResultOk, not
    // ResultUnhandled.
    if (code == CodeClr) {
        return DestroyInstance(state);
    }
    if (state == nullptr) {
        return ResultUnhandled;
    }
    switch (code) {
        case CodeShow:
        case CodeSwin:
            return ShowTarget(state, static_cast<const WindowInfo*>(record));
        case CodeHide:
            return HideTarget(state);
        case CodeNull:
            // While playing the render messages drive the picture.
            if (state->isPlaying == 0) {
                PaintTarget(state);
            }
            return ResultOk;
        case CodeVrnd:
            return Render(state, static_cast<const RenderInfo*>(record));
        case CodeVupd:
            PaintTarget(state);
            return ResultOk;
        case CodeVply:
            CopyPlaybackRecords(state, static_cast<const PlaybackInfo*>(record));
            state->isPlaying = 1;
            return ResultOk;
        // Replaces the descriptions only; unlike "vply" it leaves isPlaying as it was.
        case CodeCtrk:
            CopyPlaybackRecords(state, static_cast<const PlaybackInfo*>(record));
            return ResultOk;
        case CodeVstp:
        case CodeVpau:
            return HaltPlayback(state);
        case CodeVunp:
            // The peaks stay as they are (zero after a pause) until the next render message.
            state->isPlaying = 1;
            return ResultOk;
        case CodeSetp:
        case CodeVon:
        case CodeVoff:
            return ResultOk;
        default:
            // "vevt" and every code the handler does not know.
            return ResultUnhandled;
    }
}
