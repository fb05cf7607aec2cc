// The deleted-memory check: a page heap behind the process's operator new and
// delete while a FreedMemoryCheck lives (see the header for the contract).
//
// Layout: address space is reserved in large chunks; each block takes the next
// whole pages of the current chunk, committed, with the object against their
// end. A delete decommits the block's pages and the cursor never goes back, so
// a deleted address stays unusable for the life of the process. There is no
// guard page between blocks: the system maps each run of pages of one kind
// once, and its limit of mappings (about 65,000 here) would then cap a process
// at about 32,000 blocks; without guards only runs of deleted blocks between
// live ones count. (Overruns are not this check's business.) A table of records (in its own
// reserved region, committed as it grows) keeps each block's pages, size and
// state, in address order within a chunk, for the counts and for naming the
// block a fault hit. Nothing here allocates through the C++ heap.
//
// Threads: any thread may allocate and delete; one lock guards the cursor and
// the records. Faults are told apart by a vectored exception handler that is
// installed with the first chunk and stays (blocks outlive the checks).
#include "tests/ui_harness/FreedMemoryCheck.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>

namespace {

#ifdef _WIN64
constexpr size_t kChunkBytes = size_t(1) << 30;  // 1 GB of address space each
constexpr int kMaxChunks = 64;
constexpr size_t kMaxRecords = size_t(8) << 20;
#else
constexpr size_t kChunkBytes = size_t(64) << 20;  // 32-bit space is scarce
constexpr int kMaxChunks = 16;
constexpr size_t kMaxRecords = size_t(1) << 20;
#endif
constexpr size_t kPage = 4096;
constexpr size_t kMinAlign = 16;
constexpr uint32_t kMagic = 0x6B636866;  // marks a header of this heap
constexpr DWORD kProbeFaulted = 0xF4EEDu;

enum : size_t { Live = 1, Deleted = 2 };

struct Record {
    char* pages;       // first committed page
    size_t pageBytes;  // committed bytes
    size_t size;       // bytes asked for
    size_t state;
};

// Just before every block, inside its committed pages.
struct Header {
    uint32_t magic;
    uint32_t unused;
    uint64_t record;
};
static_assert(sizeof(Header) == 16, "the header keeps blocks 16-aligned");

struct Chunk {
    char* base;
    size_t cursor;
    size_t firstRecord;
};

SRWLOCK g_lock = SRWLOCK_INIT;
volatile LONG g_depth = 0;
Chunk g_chunks[kMaxChunks];
volatile LONG g_chunkCount = 0;  // published after the chunk is set up
Record* g_records = nullptr;
size_t g_recordCount = 0;
size_t g_recordBytesCommitted = 0;
volatile LONG g_unchecked = 0;
volatile DWORD g_probeThread = 0;
volatile LONG g_probeFaulted = 0;
PVOID g_handler = nullptr;

size_t RoundUp(size_t n, size_t to)
{
    return (n + to - 1) / to * to;
}

int ChunkOf(const void* address)
{
    const char* a = static_cast<const char*>(address);
    const LONG count = g_chunkCount;
    for (LONG i = 0; i < count; ++i)
        if (a >= g_chunks[i].base && a < g_chunks[i].base + kChunkBytes)
            return static_cast<int>(i);
    return -1;
}

// The record whose pages hold `address`, or null.
const Record* RecordAt(const void* address)
{
    const int chunk = ChunkOf(address);
    if (chunk < 0)
        return nullptr;
    const char* a = static_cast<const char*>(address);
    size_t lo = g_chunks[chunk].firstRecord;
    size_t hi = (chunk + 1 < g_chunkCount) ? g_chunks[chunk + 1].firstRecord : g_recordCount;
    // The last record whose pages start at or below the address.
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (g_records[mid].pages <= a)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == g_chunks[chunk].firstRecord)
        return nullptr;
    const Record* r = &g_records[lo - 1];
    return a < r->pages + r->pageBytes ? r : nullptr;
}

void WriteError(const char* text)
{
    DWORD written = 0;
    size_t length = 0;
    while (text[length])
        ++length;
    ::WriteFile(::GetStdHandle(STD_ERROR_HANDLE), text, static_cast<DWORD>(length), &written, nullptr);
}

// Appends `value` in hexadecimal to `out` (no heap in a fault handler).
char* AppendHex(char* out, uintptr_t value)
{
    *out++ = '0';
    *out++ = 'x';
    char digits[2 * sizeof(value)];
    int n = 0;
    do {
        digits[n++] = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value);
    while (n)
        *out++ = digits[--n];
    return out;
}

char* AppendText(char* out, const char* text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

void ProbeLanding()
{
    ::ExitThread(kProbeFaulted);
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* er = info->ExceptionRecord;
    if (er->ExceptionCode != EXCEPTION_ACCESS_VIOLATION || er->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    const void* address = reinterpret_cast<const void*>(er->ExceptionInformation[1]);
    if (ChunkOf(address) < 0)
        return EXCEPTION_CONTINUE_SEARCH;

    if (::GetCurrentThreadId() == g_probeThread) {
        // Leave the touching code where it stands; the thread ends in the landing.
        ::InterlockedExchange(&g_probeFaulted, 1);
        CONTEXT* c = info->ContextRecord;
#ifdef _WIN64
        c->Rsp = ((c->Rsp - 256) & ~DWORD64(15)) - 8;
        c->Rip = reinterpret_cast<DWORD64>(&ProbeLanding);
#else
        c->Esp = ((c->Esp - 256) & ~DWORD(15)) - 4;
        c->Eip = reinterpret_cast<DWORD>(&ProbeLanding);
#endif
        return EXCEPTION_CONTINUE_EXECUTION;
    }

    char text[256];
    char* p = AppendText(text, "\nFreedMemoryCheck: ");
    const ULONG_PTR kind = er->ExceptionInformation[0];
    p = AppendText(p, kind == 1 ? "write to " : kind == 8 ? "call into " : "read of ");
    p = AppendHex(p, reinterpret_cast<uintptr_t>(address));
    const Record* r = RecordAt(address);
    if (!r) {
        p = AppendText(p, ", in the check's pages outside any block");
    } else {
        const char* start = r->pages + r->pageBytes - RoundUp(r->size ? r->size : 1, kMinAlign);
        if (r->state == Deleted)
            p = AppendText(p, ", in a DELETED block of ");
        else
            p = AppendText(p, ", outside a live block of ");
        p = AppendHex(p, r->size);
        p = AppendText(p, " bytes at ");
        p = AppendHex(p, reinterpret_cast<uintptr_t>(start));
    }
    p = AppendText(p, "; the test process ends here.\n");
    *p = 0;
    std::fflush(stdout);
    WriteError(text);
    ::TerminateProcess(::GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
    return EXCEPTION_CONTINUE_SEARCH;
}

// Reserves the next chunk (and, the first time, the records and the handler).
// Called under the lock.
bool AddChunk()
{
    if (!g_records) {
        void* records = ::VirtualAlloc(nullptr, kMaxRecords * sizeof(Record), MEM_RESERVE, PAGE_NOACCESS);
        if (!records)
            return false;
        g_records = static_cast<Record*>(records);
        g_handler = ::AddVectoredExceptionHandler(1, &OnFault);
    }
    const LONG count = g_chunkCount;
    if (count >= kMaxChunks)
        return false;
    void* base = ::VirtualAlloc(nullptr, kChunkBytes, MEM_RESERVE, PAGE_NOACCESS);
    if (!base)
        return false;
    g_chunks[count].base = static_cast<char*>(base);
    g_chunks[count].cursor = 0;
    g_chunks[count].firstRecord = g_recordCount;
    ::InterlockedExchange(&g_chunkCount, count + 1);
    return true;
}

// A block of the page heap, or null when the check is off or cannot serve it
// (the caller then uses the ordinary heap).
void* Allocate(size_t size, size_t align)
{
    if (g_depth == 0)
        return nullptr;
    if (align < kMinAlign)
        align = kMinAlign;
    if (align > kPage) {
        ::InterlockedIncrement(&g_unchecked);
        return nullptr;
    }
    const size_t userSpan = RoundUp(size ? size : 1, align);
    const size_t pageBytes = RoundUp(userSpan + sizeof(Header), kPage);
    if (pageBytes > kChunkBytes) {
        ::InterlockedIncrement(&g_unchecked);
        return nullptr;
    }

    void* result = nullptr;
    ::AcquireSRWLockExclusive(&g_lock);
    do {
        LONG count = g_chunkCount;
        if (count == 0 || g_chunks[count - 1].cursor + pageBytes > kChunkBytes) {
            if (!AddChunk())
                break;
            count = g_chunkCount;
        }
        if (g_recordCount >= kMaxRecords)
            break;
        const size_t recordEnd = (g_recordCount + 1) * sizeof(Record);
        if (recordEnd > g_recordBytesCommitted) {
            const size_t grow = 64 * 1024;
            if (!::VirtualAlloc(reinterpret_cast<char*>(g_records) + g_recordBytesCommitted, grow, MEM_COMMIT,
                                PAGE_READWRITE))
                break;
            g_recordBytesCommitted += grow;
        }
        Chunk& chunk = g_chunks[count - 1];
        char* pages = chunk.base + chunk.cursor;
        if (!::VirtualAlloc(pages, pageBytes, MEM_COMMIT, PAGE_READWRITE))
            break;  // e.g. the system's limit of mappings: the cursor stays, nothing is lost
        chunk.cursor += pageBytes;
        char* user = pages + pageBytes - userSpan;
        Header* header = reinterpret_cast<Header*>(user) - 1;
        header->magic = kMagic;
        header->unused = 0;
        header->record = g_recordCount;
        g_records[g_recordCount] = Record{pages, pageBytes, size, Live};
        ++g_recordCount;
        result = user;
    } while (false);
    ::ReleaseSRWLockExclusive(&g_lock);
    if (!result)
        ::InterlockedIncrement(&g_unchecked);
    return result;
}

// Takes back a block of the page heap; false when `block` is not one of them.
bool Release(void* block)
{
    if (ChunkOf(block) < 0)
        return false;
    // Read outside the lock: a second delete faults right here, and the
    // handler names the block.
    const Header* header = static_cast<Header*>(block) - 1;
    const uint32_t magic = header->magic;
    const uint64_t index = header->record;
    ::AcquireSRWLockExclusive(&g_lock);
    const bool valid = magic == kMagic && index < g_recordCount && g_records[index].state == Live;
    bool guarded = true;
    if (valid) {
        Record& r = g_records[index];
        r.state = Deleted;
        DWORD old = 0;
        guarded = ::VirtualFree(r.pages, r.pageBytes, MEM_DECOMMIT) ||
                  ::VirtualProtect(r.pages, r.pageBytes, PAGE_NOACCESS, &old);
    }
    ::ReleaseSRWLockExclusive(&g_lock);
    if (!guarded)
        ::InterlockedIncrement(&g_unchecked);  // the mapping limit again: the block stays readable
    if (!valid) {
        std::fflush(stdout);
        WriteError("\nFreedMemoryCheck: delete of an address that is no block of the check; the test process ends here.\n");
        ::TerminateProcess(::GetCurrentProcess(), EXCEPTION_ACCESS_VIOLATION);
    }
    return true;
}

void* NewOrThrow(size_t size)
{
    if (void* p = Allocate(size, kMinAlign))
        return p;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

void* NewAlignedOrThrow(size_t size, size_t align)
{
    if (void* p = Allocate(size, align))
        return p;
    if (void* p = ::_aligned_malloc(size ? size : 1, align))
        return p;
    throw std::bad_alloc();
}

void Free(void* block) noexcept
{
    if (block && !Release(block))
        std::free(block);
}

void FreeAligned(void* block) noexcept
{
    if (block && !Release(block))
        ::_aligned_free(block);
}

DWORD WINAPI ProbeThread(LPVOID parameter)
{
    const auto* touch = static_cast<const std::function<void()>*>(parameter);
    try {
        (*touch)();
    } catch (...) {
    }
    return 0;
}

}  // namespace

// The process's operator new and delete, in every form, while this file is linked in.
void* operator new(size_t size) { return NewOrThrow(size); }
void* operator new[](size_t size) { return NewOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    try {
        return NewOrThrow(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void* operator new(size_t size, std::align_val_t align) { return NewAlignedOrThrow(size, static_cast<size_t>(align)); }
void* operator new[](size_t size, std::align_val_t align) { return NewAlignedOrThrow(size, static_cast<size_t>(align)); }
void* operator new(size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    try {
        return NewAlignedOrThrow(size, static_cast<size_t>(align));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](size_t size, std::align_val_t align, const std::nothrow_t& tag) noexcept
{
    return operator new(size, align, tag);
}
void operator delete(void* block) noexcept { Free(block); }
void operator delete[](void* block) noexcept { Free(block); }
void operator delete(void* block, size_t) noexcept { Free(block); }
void operator delete[](void* block, size_t) noexcept { Free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Free(block); }
void operator delete(void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete[](void* block, size_t, std::align_val_t) noexcept { FreeAligned(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept { FreeAligned(block); }

namespace UiTest {

FreedMemoryCheck::FreedMemoryCheck()
{
    ::AcquireSRWLockShared(&g_lock);
    m_firstRecord = g_recordCount;
    ::ReleaseSRWLockShared(&g_lock);
    m_uncheckedAtStart = static_cast<size_t>(g_unchecked);
    ::InterlockedIncrement(&g_depth);
}

FreedMemoryCheck::~FreedMemoryCheck()
{
    ::InterlockedDecrement(&g_depth);
}

size_t FreedMemoryCheck::LiveBlocks() const
{
    size_t n = 0;
    ::AcquireSRWLockShared(&g_lock);
    for (size_t i = m_firstRecord; i < g_recordCount; ++i)
        n += g_records[i].state == Live;
    ::ReleaseSRWLockShared(&g_lock);
    return n;
}

size_t FreedMemoryCheck::LiveBlocks(size_t size) const
{
    size_t n = 0;
    ::AcquireSRWLockShared(&g_lock);
    for (size_t i = m_firstRecord; i < g_recordCount; ++i)
        n += g_records[i].state == Live && g_records[i].size == size;
    ::ReleaseSRWLockShared(&g_lock);
    return n;
}

size_t FreedMemoryCheck::MadeBlocks() const
{
    ::AcquireSRWLockShared(&g_lock);
    const size_t n = g_recordCount - m_firstRecord;
    ::ReleaseSRWLockShared(&g_lock);
    return n;
}

size_t FreedMemoryCheck::DeletedBlocks(size_t size) const
{
    size_t n = 0;
    ::AcquireSRWLockShared(&g_lock);
    for (size_t i = m_firstRecord; i < g_recordCount; ++i)
        n += g_records[i].state == Deleted && g_records[i].size == size;
    ::ReleaseSRWLockShared(&g_lock);
    return n;
}

size_t FreedMemoryCheck::UncheckedBlocks() const
{
    return static_cast<size_t>(g_unchecked) - m_uncheckedAtStart;
}

bool FreedMemoryCheck::IsOn()
{
    return g_depth > 0;
}

bool FreedMemoryCheck::IsLive(const void* address)
{
    ::AcquireSRWLockShared(&g_lock);
    const Record* r = RecordAt(address);
    const bool live = r && r->state == Live && static_cast<const char*>(address) < r->pages + r->pageBytes;
    ::ReleaseSRWLockShared(&g_lock);
    return live;
}

bool FreedMemoryCheck::WasDeleted(const void* address)
{
    ::AcquireSRWLockShared(&g_lock);
    const Record* r = RecordAt(address);
    const bool deleted = r && r->state == Deleted && static_cast<const char*>(address) < r->pages + r->pageBytes;
    ::ReleaseSRWLockShared(&g_lock);
    return deleted;
}

bool FreedMemoryCheck::Touches(const std::function<void()>& touch, unsigned timeoutMs)
{
    DWORD id = 0;
    HANDLE thread = ::CreateThread(nullptr, 0, &ProbeThread, const_cast<std::function<void()>*>(&touch),
                                   CREATE_SUSPENDED, &id);
    if (!thread)
        return false;
    ::InterlockedExchange(&g_probeFaulted, 0);
    g_probeThread = id;
    ::ResumeThread(thread);
    const bool ended = ::WaitForSingleObject(thread, timeoutMs) == WAIT_OBJECT_0;
    DWORD code = 0;
    ::GetExitCodeThread(thread, &code);
    ::CloseHandle(thread);
    g_probeThread = 0;
    return ended && code == kProbeFaulted && g_probeFaulted != 0;
}

}  // namespace UiTest
