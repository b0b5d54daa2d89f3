// Pictures for the tests and benchmarks of picture files: solid, noise that no filter predicts,
// and what hostsim's window shows during a playback.
#pragma once

#include <cstdint>

#include "imagefiles/rgb_image.h"

// A colour (0x00RRGGBB) that changes from pixel to pixel with no pattern a filter could use.
uint32_t Noise(int x, int y, int seed);

imagefiles::RgbImage SolidPicture(int width, int height, uint32_t rgb);
imagefiles::RgbImage NoisePicture(int width, int height, int seed);

// Frame `frame` of a playback in hostsim's 240 x 150 window: a margin, the visualizer's
// rectangle of one colour that changes every frame, and under it a line of text whose last part
// changes with the frame.
imagefiles::RgbImage HostWindowFrame(int frame);
