#pragma once
#include <cstddef>
#include <cstdint>

namespace CloudStore {

// CRC-64/XZ (reflected ECMA-182 polynomial, all-ones initial value and final XOR), the
// value the object store reports in "x-oss-hash-crc64ecma". Start with 0 and feed the
// previous result back in to continue over a buffer given in pieces.
uint64_t computeCrc64(uint64_t previous, const void* data, size_t length);

// The lookup tables are built at compile time; kept for callers that want to be sure
// they exist before the first request. Idempotent and cheap.
void fillCrc64Tables();

// The same CRC by slicing by eight only (no carry-less multiplication).
uint64_t computeCrc64Tables(uint64_t previous, const void* data, size_t length);

// The same CRC one byte at a time over table 0 only: the reference that the eight-table
// method must always agree with.
uint64_t computeCrc64Bytewise(uint64_t previous, const void* data, size_t length);

}  // namespace CloudStore
