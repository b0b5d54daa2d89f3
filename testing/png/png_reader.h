// A reader of PNG files for the tests: it checks each chunk's CRC, has zlib inflate the image
// data and undoes all five row filters, for 8-bit RGB; anything else is reported as unsupported.
// It reads animated PNG files too, checking what a player relies on: the sequence numbers, each
// frame's rectangle inside the canvas, the frame count, and composing every frame onto the
// canvas as a player shows it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "result/result.h"
#include "imagefiles/rgb_image.h"

// Decodes a zlib stream (header, deflate data, Adler-32 of the result) with zlib itself.
result::Result<std::vector<uint8_t>> InflateZlib(const std::vector<uint8_t>& stream);

// The still picture: what a viewer without animation shows of an animated file too.
result::Result<imagefiles::RgbImage> ReadPng(const std::vector<uint8_t>& file);

// One fcTL chunk, field by field.
struct ApngFrameControl {
    uint32_t sequence = 0;  // counts fcTL and fdAT chunks together from 0
    uint32_t width = 0;     // the frame's rectangle on the canvas
    uint32_t height = 0;
    uint32_t x = 0;
    uint32_t y = 0;
    uint16_t delayNumerator = 0;    // the frame shows for numerator / denominator seconds
    uint16_t delayDenominator = 0;  // 0 means 100
    uint8_t dispose = 0;            // 0 NONE, 1 BACKGROUND, 2 PREVIOUS
    uint8_t blend = 0;              // 0 SOURCE, 1 OVER
};

struct ApngFrame {
    ApngFrameControl control;
    imagefiles::RgbImage canvas;  // the whole picture while the frame shows
};

struct Apng {
    uint32_t plays = 0;                     // 0: forever
    bool defaultImageIsFirstFrame = false;  // an fcTL came before the IDAT chunks
    imagefiles::RgbImage defaultImage;      // the IDAT picture, what ReadPng gives
    std::vector<ApngFrame> frames;
};

// Reads an animated PNG file. Of the ways to leave the canvas after a frame, only NONE is
// supported (BACKGROUND and PREVIOUS are reported as such); blending OVER equals SOURCE here, as
// every pixel of an RGB picture is opaque.
result::Result<Apng> ReadApng(const std::vector<uint8_t>& file);
