#pragma once
// Tests only: reads of the JSON files (the two stores and the language files, through
// Utility::loadJsonFile) as a disk or another program's byte-range lock would let them
// happen, which Wine cannot be made to do. Any thread.
#include <cstddef>

// Each read of such a file gets at most `bytes` bytes of it; the read after them fails
// with `error` (ERROR_LOCK_VIOLATION, say), or, with error 0, finds the end of the file
// there. SIZE_MAX reads normally again.
void LimitJsonFileReadsForTesting(size_t bytes, unsigned long error);

// Bytes read from such files since the program started.
unsigned long long JsonFileBytesReadForTesting();
