// ICMP echo probe: packet layout and checksum, sequence numbers across threads, name
// resolution limits, and a live echo to the loopback address where raw sockets work.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "utils/IcmpPinger.h"

// Exercises the pinger from its static helpers up to live echoes. The checksum, packet layout,
// sequence numbers and name resolution are checked without needing a raw socket. The later tests
// send real echoes to loopback and skip themselves when IsReady() is false. Sequence numbers are
// shared between threads, and the concurrent tests rely on that to keep the replies of separate
// pingers apart.
TEST(IcmpPinger, ChecksumFollowsRfc1071)
{
    const unsigned char sample[] = {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7};
    // The sum is compared as bytes in memory, since that is how it goes into a packet. Read as
    // little-endian words the sample adds up to 0x1F2DC, folds to 0xF2DD and complements to
    // 0x0D22, which is stored as 22 0D.
    uint16_t sum = IcmpPinger::Checksum(sample, sizeof sample);
    unsigned char stored[2];
    std::memcpy(stored, &sum, 2);
    EXPECT_EQ(stored[0], 0x22);
    EXPECT_EQ(stored[1], 0x0D);
    const unsigned char odd[] = {0x01, 0x02, 0x03};
    // An odd last byte counts as the low byte of a zero-padded word: 0x0201 + 0x03 = 0x0204,
    // complemented to 0xFDFB.
    EXPECT_EQ(IcmpPinger::Checksum(odd, 3), static_cast<uint16_t>(~(0x0201 + 0x03)));
}

TEST(IcmpPinger, EchoRequestIs44BytesWithItsFieldsInPlace)
{
    unsigned char packet[IcmpPinger::kPacketSize];
    IcmpPinger::BuildEcho(packet, 0xBEEF, 0x1234, 0xA1B2C3D4);
    EXPECT_EQ(IcmpPinger::kPacketSize, 44);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    // The identifier and the sequence number are stored low byte first, so 0xBEEF becomes EF BE.
    EXPECT_EQ(packet[4], 0xEF);
    EXPECT_EQ(packet[5], 0xBE);
    EXPECT_EQ(packet[6], 0x34);
    EXPECT_EQ(packet[7], 0x12);
    uint32_t stamp;
    std::memcpy(&stamp, packet + 8, 4);
    EXPECT_EQ(stamp, 0xA1B2C3D4u);
    // 8 header bytes and the 4-byte stamp leave 32 zero bytes, the figure a live ping reports as
    // dataBytes.
    for (int i = 12; i < 44; ++i)
        EXPECT_EQ(packet[i], 0) << "data byte " << i;
    EXPECT_EQ(IcmpPinger::Checksum(packet, 44), 0) << "a packet with its checksum sums to zero";
}

TEST(IcmpPinger, SequenceNumbersAreUniqueAcrossThreads)
{
    constexpr int kThreads = 8;
    constexpr int kEach = 2000;
    // Sized before the threads start, so the outer vector never reallocates and each thread
    // appends only to its own list without a lock.
    std::vector<std::vector<uint16_t>> taken(kThreads);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Holds the threads until all are created, so that their calls overlap.
            while (!go) {
            }
            for (int i = 0; i < kEach; ++i)
                taken[t].push_back(IcmpPinger::NextSequence());
        });
    go = true;
    for (auto& t : threads)
        t.join();
    std::set<uint16_t> all;
    for (const auto& list : taken)
        all.insert(list.begin(), list.end());
    // 8 * 2000 = 16000 numbers fit in 16 bits without wrapping, so a smaller set can only mean a
    // duplicate.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kEach));
}

TEST(IcmpPinger, ResolvesBehindASchemeAndFailsWithAPath)
{
    char table[2][IcmpPinger::kAddressTextSize];
    // A sentinel in the second row: the calls below pass a capacity of 1, so it must survive.
    std::strcpy(table[1], "untouched");
    int count = -1;
    ASSERT_TRUE(IcmpPinger::Resolve("https://127.0.0.1", table, 1, &count));
    ASSERT_EQ(count, 1);
    EXPECT_STREQ(table[0], "127.0.0.1");
    EXPECT_STREQ(table[1], "untouched") << "no address is written beyond the table";

    ASSERT_TRUE(IcmpPinger::Resolve("http://localhost", table, 1, &count));
    EXPECT_LE(count, 1);

    IcmpPinger pinger;
    PingResult result;
    // The scheme is stripped but a path is not, so this fails although the same address resolved
    // above.
    EXPECT_FALSE(pinger.Ping("https://127.0.0.1/path", &result, 200));
    EXPECT_FALSE(pinger.Ping("no-such-host.invalid", &result, 200));
    EXPECT_EQ(result.roundTripMs, 0u);
    EXPECT_EQ(result.sequence, 0);
}

TEST(IcmpPinger, EchoesTheLoopbackAddress)
{
    IcmpPinger pinger;
    if (!pinger.IsReady())
        GTEST_SKIP() << "raw ICMP sockets are refused here (no administrator rights)";
    PingResult result;
    ASSERT_TRUE(pinger.Ping("127.0.0.1", &result, 2000));
    EXPECT_NE(result.sequence, 0);
    EXPECT_EQ(result.dataBytes, 32);
    EXPECT_GT(result.ttl, 0);
    EXPECT_LT(result.roundTripMs, 2000u);

    // The address is in network byte order: 0x0100007F lies in little-endian memory as 7F 00 00
    // 01.
    EXPECT_TRUE(pinger.SendEcho(0x0100007F, nullptr, 2000)) << "no wait without a result record";
}

TEST(IcmpPinger, TwoPingersOnTwoThreadsEachGetTheirOwnReply)
{
    {
        // The inner scope destroys the probe before the two threads create their own pingers.
        IcmpPinger probe;
        if (!probe.IsReady())
            GTEST_SKIP() << "raw ICMP sockets are refused here (no administrator rights)";
    }
    PingResult a, b;
    bool okA = false, okB = false;
    std::thread ta([&] { IcmpPinger p; okA = p.Ping("127.0.0.1", &a, 2000); });
    std::thread tb([&] { IcmpPinger p; okB = p.Ping("http://127.0.0.1", &b, 2000); });
    ta.join();
    tb.join();
    EXPECT_TRUE(okA);
    EXPECT_TRUE(okB);
    EXPECT_NE(a.sequence, b.sequence);
}

// Two threads take turns: in each round one ends its pinger, so the socket library's
// last release, while the other starts a new one and pings with it. No pinger's socket
// is closed under it by the other's release: every echo comes back.
TEST(IcmpPinger, APingerStartingWhileAnotherEndsGetsItsEcho)
{
    {
        IcmpPinger probe;
        if (!probe.IsReady())
            GTEST_SKIP() << "raw ICMP sockets are refused here (no administrator rights)";
    }
    constexpr int kRounds = 1000;
    std::atomic<int> arrived{0};
    std::atomic<int> echoed{0};
    auto meet = [&](int round) {  // both threads at the start of the round
        // The counter is never reset: round 0 waits for 2 arrivals, round 1 for 4. A thread cannot
        // arrive twice in one round, because it leaves only after the other has come.
        arrived.fetch_add(1);
        while (arrived.load() < 2 * (round + 1))
            std::this_thread::yield();
    };
    auto turns = [&](int self) {
        std::unique_ptr<IcmpPinger> held;
        for (int round = 0; round < kRounds; ++round) {
            meet(round);
            // The roles swap by parity: in round 0 thread a releases (nothing yet) while b creates
            // and pings, in round 1 b releases that pinger while a creates one. Exactly one ping
            // is sent per round, hence the final count of kRounds.
            if (round % 2 == self) {
                held.reset();
            } else {
                held.reset(new IcmpPinger);
                PingResult result;
                if (held->Ping("127.0.0.1", &result, 2000))
                    ++echoed;
            }
        }
    };
    std::thread a(turns, 0);
    std::thread b(turns, 1);
    a.join();
    b.join();
    EXPECT_EQ(echoed.load(), kRounds);
}
