#include "render.h"

#include <windows.h>

#include "zero_fill.h"

namespace {

constexpr int32_t RenderDataSize = sizeof(RenderData);
constexpr int32_t SignedWaveSize = sizeof(VisualState::signedWave);
constexpr int32_t PeakLevelSize = sizeof(VisualState::peakLevel);

// A sample is centred on 128: inverting the top bit and reading the byte as two's complement
// gives its signed distance from the zero line, -128 to +127.
int8_t SignedSample(uint8_t sample) { return static_cast<int8_t>(sample ^ 0x80u); }

// The magnitude in 8-bit arithmetic: -(-128) wraps to -128 again, which is why a sample of 0
// never raises a peak and the peaks stay within 0 to 127.
int8_t Magnitude(int8_t value) { return value >= 0 ? value : static_cast<int8_t>(-value); }

// The larger of the peak so far, read as unsigned, and a magnitude, read as signed. A negative
// magnitude (only -128, from a sample of 0) is below every unsigned value; any other compares as
// the same unsigned value. Said in these two steps it is one unsigned maximum, which SSE2 has.
uint8_t LargerPeak(uint8_t peak, int8_t magnitude) {
    const uint8_t candidate = magnitude < 0 ? 0 : static_cast<uint8_t>(magnitude);
    return candidate > peak ? candidate : peak;
}

// One channel of a render record: each sample's signed value into `wave`, in order, and the
// channel's peak. The pointers cannot alias (the record is the host's, the wave the state's) and
// the peak lives in a local until the end, so the compiler turns the loop into 16 samples a step.
uint8_t CaptureChannel(const uint8_t* __restrict samples, int8_t* __restrict wave) {
    uint8_t peak = 0;
    for (int index = 0; index < RenderSamples; ++index) {
        const int8_t signedSample = SignedSample(samples[index]);
        wave[index] = signedSample;
        peak = LargerPeak(peak, Magnitude(signedSample));
    }
    return peak;
}

// The colour's components are twice the peaks, kept to one byte.
uint8_t Component(uint8_t peak) { return static_cast<uint8_t>(2u * peak); }

}  // namespace

void CaptureRenderData(VisualState* state, const RenderData* record) {
    ZeroFill(state->peakLevel, PeakLevelSize);
    if (record == nullptr) {
        ZeroFill(&state->renderCopy, RenderDataSize);
        return;
    }
    state->renderCopy = *record;
    // The samples are read from the host's record, channel 0 first, each in ascending order.
    for (int channel = 0; channel < RenderChannels; ++channel) {
        state->peakLevel[channel] =
            CaptureChannel(record->wave[channel], state->signedWave[channel]);
    }
}

void PaintLevelColour(const VisualState* state, HWND window, const HostRect* rect) {
    if (window == nullptr) {
        return;
    }
    RECT area;
    area.left = rect->left;
    area.top = rect->top;
    area.right = rect->right;
    area.bottom = rect->bottom;

    HDC context = GetDC(window);
    const uint8_t redGreen = Component(state->peakLevel[1]);
    const uint8_t blue = Component(state->peakLevel[0]);
    const COLORREF colour = COLORREF{redGreen} | (COLORREF{redGreen} << 8) | (COLORREF{blue} << 16);
    HBRUSH brush = CreateSolidBrush(colour);
    // Straight to FillRect: the brush is never selected into the context.
    FillRect(context, &area, brush);
    DeleteObject(brush);
    ReleaseDC(window, context);
}

void ClearRenderState(VisualState* state) {
    ZeroFill(&state->renderCopy, RenderDataSize);
    ZeroFill(state->signedWave, SignedWaveSize);
    ZeroFill(state->peakLevel, PeakLevelSize);
}
