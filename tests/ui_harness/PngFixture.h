#pragma once
#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace UiTest {

// PNG files made in the test (8-bit RGBA, no filtering), so that image tests
// generate their fixtures instead of checking binaries in.

// The file for `rgba`: R, G, B, A bytes per pixel, top line first.
std::string EncodePng(int width, int height, const std::string& rgba);
// A width x height PNG filled with one colour given as 0xRRGGBBAA.
std::string SolidPng(int width, int height, uint32_t rgba);
// The file for straight (not premultiplied) pixels given as 0xAARRGGBB.
std::vector<unsigned char> MakePng(int width, int height, const std::vector<DWORD>& argb);
// A PNG whose header claims the given size but carries no usable data.
std::vector<unsigned char> MakePngHeaderOnly(int width, int height);

}  // namespace UiTest
