// A reader of PNG files for the tests: it checks each chunk's CRC, has zlib inflate the image
// data and undoes all five row filters, for 8-bit RGB; anything else is reported as unsupported.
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

// Decodes a zlib stream (header, deflate data, Adler-32 of the result) with zlib itself.
InflateResult InflateZlib(const std::vector<uint8_t>& stream);

struct PngReadResult {
    bool ok = false;
    std::string error;
    RgbImage picture;
};

PngReadResult ReadPng(const std::vector<uint8_t>& file);
