// ICMP echo probe used by the login window to pick a support host. Each probe thread
// owns its own IcmpPinger; the sequence counter and the clock anchors are process-wide
// atomics so pingers on several threads never reuse a sequence number.
#include "utils/IcmpPinger.h"

#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

namespace {

// Sends an ICMP echo request through a raw socket and waits for the reply that belongs to it. The
// constructor acquires Winsock, an event, the socket and a packet buffer, and m_ready records
// whether SendEcho may use them. Ping turns a host name into addresses with Resolve and hands the
// first to SendEcho, which builds the packet, sends it and polls the event until a match or the
// time-out.
std::atomic<uint16_t> g_sequence{0};

// The socket library's start and release, one thread at a time. Under Wine they count
// without a lock: pingers starting and releasing it on several threads at once can lose
// a count, and the release that then reaches zero closes every socket of the process,
// another pinger's in the middle of its echo too.
std::mutex g_winsock;

// Gives WSAStartup's own result, 0 for success. Each success must be paired with one
// ReleaseWinsock.
int StartWinsock()
{
    std::lock_guard<std::mutex> hold(g_winsock);
    WSADATA data;
    return WSAStartup(MAKEWORD(1, 1), &data);
}

void ReleaseWinsock()
{
    std::lock_guard<std::mutex> hold(g_winsock);
    WSACleanup();
}

// A tick count and a wall-clock reading taken together on the first NowMs call; later times are
// measured from this pair.
struct ClockAnchors {
    std::once_flag once;
    DWORD firstTick = 0;
    uint64_t firstMs = 0;
};
ClockAnchors g_clock;

uint64_t localTimeMs()
{
    SYSTEMTIME st;
    GetLocalTime(&st);
    FILETIME ft;
    SystemTimeToFileTime(&st, &ft);
    ULARGE_INTEGER v;
    v.LowPart = ft.dwLowDateTime;
    v.HighPart = ft.dwHighDateTime;
    // FILETIME counts units of 100 nanoseconds, so 10000 of them make a millisecond.
    return v.QuadPart / 10000;
}

#pragma pack(push, 1)
// Laid out as it travels, hence the packing. The time stamp is really the first four data bytes,
// which a host returns unchanged. The id and seq fields stay in host byte order, since they are
// only compared with what comes back.
struct IcmpHeader {
    uint8_t type;
    uint8_t code;
    uint16_t checksum;
    uint16_t id;
    uint16_t seq;
    uint32_t timeStamp;
};
#pragma pack(pop)
static_assert(sizeof(IcmpHeader) == 12, "ICMP echo header with time stamp");

}  // namespace

IcmpPinger::IcmpPinger()
    : m_socket(INVALID_SOCKET), m_event(nullptr), m_identifier(0), m_buffer(nullptr), m_ready(false), m_started(false)
{
    if (StartWinsock() != 0) {
        std::printf("WSAStartup() failed: %lu\n", static_cast<unsigned long>(GetLastError()));
        return;
    }
    // Remembers that a release is owed, even if a later step fails.
    m_started = true;
    m_event = WSACreateEvent();
    m_identifier = GetCurrentProcessId();
    SOCKET s = WSASocketW(AF_INET, SOCK_RAW, IPPROTO_ICMP, nullptr, 0, 0);
    m_socket = static_cast<uintptr_t>(s);
    if (s != INVALID_SOCKET) {
        // This also makes the socket non-blocking, so recvfrom in SendEcho cannot hang.
        WSAEventSelect(s, static_cast<WSAEVENT>(m_event), FD_READ);
        m_ready = true;
        m_buffer = new (std::nothrow) unsigned char[kPacketSize];
        if (!m_buffer)
            m_ready = false;
    } else {
        std::fprintf(stderr, "WSASocket() failed:%d\n", WSAGetLastError());
    }
}

// Each resource is checked because construction may have stopped part way. The socket and event go
// before Winsock is released, as they depend on it.
IcmpPinger::~IcmpPinger()
{
    if (static_cast<SOCKET>(m_socket) != INVALID_SOCKET)
        closesocket(static_cast<SOCKET>(m_socket));
    if (m_event)
        WSACloseEvent(static_cast<WSAEVENT>(m_event));
    if (m_started)
        ReleaseWinsock();
    delete[] m_buffer;
}

uint16_t IcmpPinger::NextSequence()
{
    // fetch_add gives the old value, so 1 is added to get this caller's number: the first is 1,
    // and 65535 is followed by 0. Relaxed order is enough, as only uniqueness matters.
    return static_cast<uint16_t>(g_sequence.fetch_add(1, std::memory_order_relaxed) + 1);
}

uint32_t IcmpPinger::NowMs()
{
    uint64_t ms = localTimeMs();
    // Threads arriving together wait here until the anchors are written. With a first tick of
    // 5000, a call 20 ms later yields 5020.
    std::call_once(g_clock.once, [ms] {
        g_clock.firstTick = GetTickCount();
        g_clock.firstMs = ms;
    });
    return static_cast<uint32_t>(ms - g_clock.firstMs + g_clock.firstTick);
}

uint16_t IcmpPinger::Checksum(const void* data, int length)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    uint32_t sum = 0;
    while (length > 1) {
        uint16_t word;
        std::memcpy(&word, p, 2);
        sum += word;
        p += 2;
        length -= 2;
    }
    if (length == 1)
        sum += *p;
    // Folds the carries back into 16 bits, twice because the first fold can carry again: 0x1FFFF
    // becomes 0x10000, then 0x10001, whose low half 0x0001 is inverted to 0xFFFE.
    sum = (sum >> 16) + (sum & 0xFFFF);
    sum += sum >> 16;
    return static_cast<uint16_t>(~sum);
}

void IcmpPinger::BuildEcho(unsigned char* packet, uint16_t identifier, uint16_t sequence, uint32_t timeStamp)
{
    std::memset(packet, 0, kPacketSize);
    IcmpHeader header{};
    header.type = 8;
    header.code = 0;
    header.checksum = 0;
    header.id = identifier;
    header.seq = sequence;
    header.timeStamp = timeStamp;
    std::memcpy(packet, &header, sizeof header);
    // The sum must be taken while the checksum field is still zero; the result then goes in at
    // offset 2.
    uint16_t checksum = Checksum(packet, kPacketSize);
    std::memcpy(packet + 2, &checksum, 2);
}

bool IcmpPinger::Resolve(const char* host, char (*table)[kAddressTextSize], int capacity, int* count)
{
    // Cleared before any check, because Ping ignores the return value and judges by the count
    // alone.
    if (count)
        *count = 0;
    if (!host || !table || !count || capacity <= 0)
        return false;
    std::string name = host;
    if (name.find("https://") != std::string::npos)
        name = name.size() > 8 ? name.substr(8) : std::string();
    if (name.find("http://") != std::string::npos)
        name = name.size() > 7 ? name.substr(7) : std::string();

    if (StartWinsock() != 0) {
        std::printf(" gethostbyname error for host:\n");
        return false;
    }
    hostent* entry = gethostbyname(name.c_str());
    if (entry && entry->h_addrtype == AF_INET && entry->h_addr_list) {
        for (int i = 0; entry->h_addr_list[i] && *count < capacity; ++i) {
            in_addr address;
            std::memcpy(&address, entry->h_addr_list[i], sizeof address);
            const char* text = inet_ntoa(address);
            // inet_ntoa reuses its buffer on the next call, so each text is copied out at once.
            std::snprintf(table[*count], kAddressTextSize, "%s", text ? text : "");
            ++*count;
        }
    }
    ReleaseWinsock();
    return true;
}

bool IcmpPinger::Ping(const char* host, PingResult* result, uint32_t timeoutMs)
{
    char table[kMaxAddresses][kAddressTextSize];
    int count = 0;
    Resolve(host, table, kMaxAddresses, &count);
    if (count <= 0)
        return false;
    return SendEcho(inet_addr(table[0]), result, timeoutMs);
}

bool IcmpPinger::SendEcho(unsigned long address, PingResult* result, uint32_t timeoutMs)
{
    if (!m_ready)
        return false;
    SOCKET s = static_cast<SOCKET>(m_socket);
    sockaddr_in destination{};
    destination.sin_family = AF_INET;
    destination.sin_addr.s_addr = address;

    uint32_t sendTime = NowMs();
    uint16_t sequence = NextSequence();
    uint16_t identifier = static_cast<uint16_t>(m_identifier & 0xFFFF);
    BuildEcho(m_buffer, identifier, sequence, sendTime);

    if (sendto(s, reinterpret_cast<const char*>(m_buffer), kPacketSize, 0, reinterpret_cast<sockaddr*>(&destination),
               sizeof destination) == SOCKET_ERROR)
        return false;
    // Without a place for the result, a successful send already counts as success.
    if (!result)
        return true;

    for (;;) {
        // Waits in slices of 100 ms so that the time-out below is checked regularly; it can be
        // overrun by about one slice.
        DWORD wait = WSAWaitForMultipleEvents(1, reinterpret_cast<WSAEVENT*>(&m_event), FALSE, 100, FALSE);
        // A wait that fails returns at once, and so would every later one: going round
        // would spin until the time-out instead of waiting.
        if (wait == WSA_WAIT_FAILED)
            return false;
        if (wait != WSA_WAIT_TIMEOUT) {
            WSANETWORKEVENTS events;
            // Reading the events also resets the event; when that fails it stays set.
            if (WSAEnumNetworkEvents(s, static_cast<WSAEVENT>(m_event), &events) != 0)
                return false;
            if (events.lNetworkEvents & FD_READ) {
                uint32_t receiveTime = NowMs();
                char reply[256];
                sockaddr_in from{};
                int fromLength = sizeof from;
                int received = recvfrom(s, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromLength);
                if (received != SOCKET_ERROR && received > 0) {
                    // A raw socket delivers the IP header too. Its low four bits give the length
                    // in 32-bit words: 0x45 means 5 * 4 = 20 bytes.
                    int headerLength = (reply[0] & 0x0F) * 4;
                    if (received >= headerLength + static_cast<int>(sizeof(IcmpHeader))) {
                        IcmpHeader icmp;
                        std::memcpy(&icmp, reply + headerLength, sizeof icmp);
                        // The socket also sees ICMP traffic meant for others, so type 0 (echo
                        // reply), id and sequence must all match; anything else is passed over.
                        if (icmp.id == identifier && icmp.type == 0 && icmp.seq == sequence) {
                            result->sequence = icmp.seq;
                            result->roundTripMs = receiveTime - icmp.timeStamp;
                            // Counts the data after the time stamp: 60 bytes received with a
                            // 20-byte IP header give 28.
                            result->dataBytes = received - headerLength - 12;
                            result->ttl = static_cast<unsigned char>(reply[8]);
                            return true;
                        }
                    }
                }
            }
        }
        // Unsigned subtraction stays right when the 32-bit time wraps. Checked after every pass,
        // so unrelated packets cannot prolong the wait.
        if (NowMs() - sendTime >= timeoutMs)
            return false;
    }
}
