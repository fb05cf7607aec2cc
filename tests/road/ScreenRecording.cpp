/*
 * Starts an external recorder on the host and follows the file it writes while that file is still
 * growing, replaying each changed rectangle into a copy of the screen held in memory. ReadMore
 * appends new bytes to a pending buffer, and ReadOn cuts them into records, updates the copy and
 * offers each picture to a callback. WaitRecording and Stop drive ReadOn until the first picture
 * or the end, while Screen and CountNear look at the copy as of the last picture consumed. The
 * recorder ends when the stop file appears, so the constructor removes that file before the start
 * and Stop creates it.
 */
#include "tests/road/ScreenRecording.h"

#include <cstring>

#include <gtest/gtest.h>

#include "tests/program/ProgramHarness.h"

namespace {

// The recorder's record head (screen_frames.c).
struct RecordHead {
    // The tag decides what the other fields mean: "FRAM" is a changed rectangle with its pixels
    // following, "MAPD" a window with its id in number, "DONE" the end, with the count taken in
    // number and the longest gap in left.
    char tag[4];
    uint32_t number;
    uint64_t timeUs;
    int32_t left, top, width, height;
    uint32_t spare[2];
};
static_assert(sizeof(RecordHead) == 40, "the recorder's record head is 40 bytes");
constexpr size_t kFileHead = 16;  // "BVFRAMES", width, height

// GetTempFileNameW with 0 creates the file as well as naming it. An empty result means failure,
// which the constructor tests for.
std::wstring TempFile(const wchar_t* prefix)
{
    wchar_t folder[MAX_PATH] = {}, file[MAX_PATH] = {};
    if (!GetTempPathW(MAX_PATH, folder) || !GetTempFileNameW(folder, prefix, 0, file))
        return std::wstring();
    return file;
}

}  // namespace

ScreenRecording::ScreenRecording()
{
    m_output = TempFile(L"scr");
    m_stop = TempFile(L"sst");
    m_errors = TempFile(L"ser");
    // Returning here leaves m_pid empty, which makes WaitRecording and Stop give up at once.
    if (m_output.empty() || m_stop.empty() || m_errors.empty()) {
        ADD_FAILURE() << "no files for the screen's recording in the temporary folder";
        return;
    }
    // Made by GetTempFileName: it must not be there until the recording is to stop.
    DeleteFileW(m_stop.c_str());
    // In the background, bounded should the test end without stopping it; the shell says
    // its process id. A pause of 1 ms between two pictures leaves the cores to the program.
    m_pid = HostOutput("timeout 900 nice -n -20 \"$1\" \"$2\" \"$3\" 1000 2>\"$4\" >/dev/null & echo $!",
                       {SCREEN_FRAMES_TOOL, HostPath(m_output), HostPath(m_stop), HostPath(m_errors)});
    // The id goes to kill as an argument, so echo's line end is cut off: "4711\n" becomes "4711".
    while (!m_pid.empty() && (m_pid.back() == '\n' || m_pid.back() == '\r'))
        m_pid.pop_back();
    if (m_pid.empty())
        ADD_FAILURE() << "the screen's recorder (" << SCREEN_FRAMES_TOOL << ") could not be started";
}

ScreenRecording::~ScreenRecording()
{
    // The kill is only for a recorder that has not finished within 10 seconds of being asked.
    if (!m_pid.empty() && !m_done && !Stop(10000))
        RunOnHost({"sh", "-c", "kill \"$1\" 2>/dev/null; true", "sh", m_pid}, true);
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
    for (const std::wstring* file : {&m_output, &m_stop, &m_errors}) {
        if (!file->empty())
            DeleteFileW(file->c_str());
    }
}

// True if at least one byte was added. False means nothing new for now; as the handle stays open
// and keeps its position, a later call goes on where this one ended.
bool ScreenRecording::ReadMore()
{
    if (m_file == INVALID_HANDLE_VALUE) {
        m_file = CreateFileW(m_output.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (m_file == INVALID_HANDLE_VALUE)
            return false;
    }
    // Drops the bytes already consumed. This moves the buffer, so ReadOn takes its pointer and
    // remaining size afresh on each turn.
    if (m_pendingAt > 0) {
        m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<std::ptrdiff_t>(m_pendingAt));
        m_pendingAt = 0;
    }
    bool more = false;
    for (;;) {
        uint8_t chunk[1 << 16];
        DWORD got = 0;
        if (!ReadFile(m_file, chunk, sizeof(chunk), &got, nullptr) || got == 0)
            return more;
        m_pending.insert(m_pending.end(), chunk, chunk + got);
        more = true;
    }
}

bool ScreenRecording::WaitRecording(int ms)
{
    if (m_pid.empty())
        return false;
    // The first record is the whole screen: read, the recording runs.
    return WaitFor([&] {
        // Accepting any picture consumes at most one per try, leaving the later ones for the
        // caller's own ReadOn.
        ReadOn([](const Picture&) { return true; });
        return m_recorded > 0;
    }, ms);
}

// Returns true at the first picture that look accepts, false when the bytes run out or the
// recording is over. A picture is already on the screen copy when look sees it, and is not offered
// again.
bool ScreenRecording::ReadOn(const std::function<bool(const Picture&)>& look)
{
    for (;;) {
        const size_t left = m_pending.size() - m_pendingAt;
        const uint8_t* at = m_pending.data() + m_pendingAt;
        // A width of 0 marks that the file's head has not been read yet.
        if (m_width == 0) {
            if (left < kFileHead) {
                if (!ReadMore())
                    return false;
                continue;
            }
            if (std::memcmp(at, "BVFRAMES", 8) != 0) {
                ADD_FAILURE() << "the screen's recording does not start as the recorder writes it";
                m_done = true;
                return false;
            }
            std::memcpy(&m_width, at + 8, 4);
            std::memcpy(&m_height, at + 12, 4);
            m_screen.assign(static_cast<size_t>(m_width) * m_height, 0);
            m_pendingAt += kFileHead;
            continue;
        }
        if (m_done)
            return false;
        RecordHead head = {};
        // An incomplete record stays in the buffer unconsumed, so the next call starts again at
        // its head.
        if (left < sizeof(head)) {
            if (!ReadMore())
                return false;
            continue;
        }
        std::memcpy(&head, at, sizeof(head));
        if (std::memcmp(head.tag, "DONE", 4) == 0) {
            m_pendingAt += sizeof(head);
            m_done = true;
            m_taken = head.number;
            // Here left holds microseconds, not a position: 16700 gives 16.7 ms.
            m_longestGapMs = head.left / 1000.0;
            return false;
        }
        if (std::memcmp(head.tag, "MAPD", 4) == 0) {
            m_pendingAt += sizeof(head);
            Mapped mapped;
            mapped.xid = head.number;
            mapped.ms = head.timeUs / 1000.0;
            // Right and bottom are exclusive: left 10 and width 200 give right 210.
            mapped.at = {head.left, head.top, head.left + head.width, head.top + head.height};
            m_mapped.push_back(mapped);
            continue;
        }
        // The row copies below rely on the rectangle lying within the screen: at width 1920, left
        // 1900 with width 30 is refused, as 1930 is past the edge.
        const bool fits = std::memcmp(head.tag, "FRAM", 4) == 0 && head.left >= 0 && head.top >= 0 &&
                          head.width > 0 && head.height > 0 && head.left + head.width <= m_width &&
                          head.top + head.height <= m_height;
        if (!fits) {
            ADD_FAILURE() << "the screen's recording holds a record it cannot hold (picture after " << m_lastNumber
                          << ")";
            m_done = true;
            return false;
        }
        const size_t bytes = static_cast<size_t>(head.width) * head.height * 4;
        // Head and pixels must both be there: a 100 by 50 picture needs 40 + 20000 bytes.
        if (left < sizeof(head) + bytes) {
            if (!ReadMore())
                return false;
            continue;
        }
        const uint8_t* pixels = at + sizeof(head);
        // Rows are packed in the record but m_width apart on the screen, hence one copy per row.
        // At width 1920, row 1 of a picture at left 5, top 2 starts at index 3 * 1920 + 5 = 5765.
        for (int y = 0; y < head.height; ++y)
            std::memcpy(&m_screen[static_cast<size_t>(head.top + y) * m_width + head.left],
                        pixels + static_cast<size_t>(y) * head.width * 4, static_cast<size_t>(head.width) * 4);
        m_pendingAt += sizeof(head) + bytes;
        ++m_recorded;
        m_lastNumber = head.number;
        m_lastMs = head.timeUs / 1000.0;
        Picture picture;
        picture.number = head.number;
        picture.ms = m_lastMs;
        picture.changed = {head.left, head.top, head.left + head.width, head.top + head.height};
        if (look(picture))
            return true;
    }
}

// The result covers only the part of rect on the screen, with its origin at the clipped corner:
// {-10, 0, 50, 20} gives 50 by 20 pixels. No overlap gives an empty Pixels.
UiTest::Pixels ScreenRecording::Screen(const RECT& rect) const
{
    RECT in = {};
    const RECT all = {0, 0, m_width, m_height};
    if (!IntersectRect(&in, &rect, &all))
        return UiTest::Pixels();
    UiTest::Pixels out(in.right - in.left, in.bottom - in.top);
    for (int y = in.top; y < in.bottom; ++y) {
        // The mask drops the top byte, leaving the 24 colour bits.
        for (int x = in.left; x < in.right; ++x)
            out.Ref(x - in.left, y - in.top) = m_screen[static_cast<size_t>(y) * m_width + x] & 0xFFFFFF;
    }
    return out;
}

int ScreenRecording::CountNear(const RECT& rect, uint32_t rgb, int tolerance) const
{
    RECT in = {};
    const RECT all = {0, 0, m_width, m_height};
    if (!IntersectRect(&in, &rect, &all))
        return 0;
    int count = 0;
    for (int y = in.top; y < in.bottom; ++y) {
        for (int x = in.left; x < in.right; ++x) {
            if (UiTest::ColorNear(m_screen[static_cast<size_t>(y) * m_width + x], rgb, tolerance))
                ++count;
        }
    }
    return count;
}

// Can be called again after a timeout, and returns true at once if the end was already read.
bool ScreenRecording::Stop(int ms)
{
    if (m_pid.empty())
        return false;
    if (!m_done) {
        // The file's existence is the signal, so it is closed without writing anything.
        HANDLE stop = CreateFileW(m_stop.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
        if (stop != INVALID_HANDLE_VALUE)
            CloseHandle(stop);
    }
    // The rest is read (and put on the screen kept here) up to the recorder's last word.
    return WaitFor([&] {
        // Refusing every picture makes ReadOn run through all that is there instead of stopping at
        // one.
        ReadOn([](const Picture&) { return false; });
        return m_done;
    }, ms);
}

std::string ScreenRecording::What() const
{
    char gap[32] = {};
    snprintf(gap, sizeof(gap), "%.1f", m_longestGapMs);
    std::string what = std::to_string(m_recorded) + " pictures recorded (those that differ from the one before), " +
                       "the last one " + std::to_string(static_cast<long long>(m_lastMs)) + " ms after the first";
    // These totals arrive with the "DONE" record, so they are left out while the recording goes
    // on.
    if (m_done)
        what += ", of " + std::to_string(m_taken) + " taken, at most " + gap + " ms apart";
    if (!m_mapped.empty()) {
        what += "; windows mapped:";
        for (const Mapped& window : m_mapped) {
            char text[160] = {};
            snprintf(text, sizeof(text), " 0x%llx at %ld,%ld-%ld,%ld %.1f ms into the recording;", window.xid,
                     window.at.left, window.at.top, window.at.right, window.at.bottom, window.ms);
            what += text;
        }
    }
    // The start command sends the recorder's error output to this file.
    const std::string said = ReadAll(m_errors);
    if (!said.empty())
        what += "; the recorder said: " + said;
    return what;
}
