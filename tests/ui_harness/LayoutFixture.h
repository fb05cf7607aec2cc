#pragma once
#include <cstdint>
#include <string>

namespace UiTest {

// Generates well-formed skin layouts (UTF-8) like the program's: a "Window"
// root with resource elements and nested layouts of controls whose attributes
// use entities, Chinese text, number lists and colours. Deterministic per seed.
std::string GenerateLayout(uint32_t seed, int elementCount, int maxDepth = 6);

}  // namespace UiTest
