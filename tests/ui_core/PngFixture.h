#pragma once
#include <cstdint>
#include <string>

// A PNG file (8-bit RGBA, no filtering) of the given pixels, R,G,B,A per pixel.
std::string EncodePng(int width, int height, const std::string& rgba);
// A width x height PNG filled with one RGBA colour.
std::string SolidPng(int width, int height, uint32_t rgba);
