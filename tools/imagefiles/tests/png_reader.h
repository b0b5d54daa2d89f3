// A reader of PNG files, written for the tests from the published formats (PNG, zlib, deflate)
// and checked against streams of a standard deflate encoder, so that the writer is judged by an
// independent decoder. It reads stored and fixed-code deflate blocks, 8-bit RGB and all five
// row filters; anything else is reported as unsupported.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "rgb_image.h"

struct InflateResult {
    bool ok = false;
    std::string error;
    std::vector<uint8_t> bytes;
};

// Decodes a zlib stream (header, deflate data, Adler-32 of the result).
InflateResult InflateZlib(const std::vector<uint8_t>& stream);

struct PngReadResult {
    bool ok = false;
    std::string error;
    RgbImage picture;
};

PngReadResult ReadPng(const std::vector<uint8_t>& file);
