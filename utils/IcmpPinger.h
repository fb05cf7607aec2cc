#pragma once
#include <cstdint>

// Filled by IcmpPinger::Ping when a matching echo reply arrives; all zero otherwise.
struct PingResult {
    uint16_t sequence = 0;     // sequence number of the answered echo
    uint32_t roundTripMs = 0;  // milliseconds from sending to receiving
    int32_t dataBytes = 0;     // received datagram minus IP header minus 12 (32 for our echo)
    int32_t ttl = 0;           // time to live of the reply's IP header
};

// One ICMP echo request (RFC 792) over a raw socket, waiting for the matching reply.
// One pinger per thread; several pingers may run at once on different threads (they
// share the sequence counter, so each echo has its own sequence number).
class IcmpPinger {
public:
    static constexpr int kPacketSize = 44;
    static constexpr int kMaxAddresses = 50;
    static constexpr int kAddressTextSize = 100;

    IcmpPinger();
    virtual ~IcmpPinger();
    IcmpPinger(const IcmpPinger&) = delete;
    IcmpPinger& operator=(const IcmpPinger&) = delete;

    // host: a name or dotted address, optionally behind "https://" or "http://".
    // True when a matching reply arrived in time (result filled), or when the echo was
    // sent and result is null; false otherwise (result untouched).
    virtual bool Ping(const char* host, PingResult* result, uint32_t timeoutMs);
    bool Ping(const char* host, PingResult& result, uint32_t timeoutMs) { return Ping(host, &result, timeoutMs); }

    // Strips the scheme and resolves the rest; writes at most `capacity` dotted
    // addresses. False only when the socket library cannot start.
    static bool Resolve(const char* host, char (*table)[kAddressTextSize], int capacity, int* count);
    // The echo exchange with one IPv4 address (network byte order, as inet_addr gives).
    bool SendEcho(unsigned long address, PingResult* result, uint32_t timeoutMs);
    // Internet checksum (RFC 1071) in machine byte order.
    static uint16_t Checksum(const void* data, int length);
    // Millisecond clock of the echo time stamps (follows local time).
    static uint32_t NowMs();
    // Builds the 44-byte echo request into `packet`, checksum last.
    static void BuildEcho(unsigned char* packet, uint16_t identifier, uint16_t sequence, uint32_t timeStamp);
    // The next process-wide sequence number (1 first; wraps after 65535).
    static uint16_t NextSequence();

    bool IsReady() const { return m_ready; }

private:
    uintptr_t m_socket;
    void* m_event;
    uint32_t m_identifier;
    unsigned char* m_buffer;
    bool m_ready;
    bool m_started;
};
