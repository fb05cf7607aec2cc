// Animated images: frames stepped by the control's timer with their own
// delays, still images, hiding and showing, "autosize", the sources of the
// bytes, GDI+ start-up, and images that must be refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// GDI+ needs the OLE declarations that WIN32_LEAN_AND_MEAN leaves out.
#include <objbase.h>
#include <objidl.h>
#include <propidl.h>
#include <gdiplus.h>

#include "tests/ui_harness/FreedMemoryCheck.h"
#include "tests/ui_harness/UiHarness.h"
#include "ui_framework/controls/CGifAnimUI.h"
#include "ui_framework/controls/GdiplusStartup.h"
#include "ui_framework/core/CContainerUI.h"

using namespace SkinUI;
using namespace UiTest;

namespace {

// Palette indices of the generated images.
enum : uint8_t { Red = 0, Green = 1, Blue = 2, White = 3 };
const uint32_t kRgb[] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

struct GifFrame {
    uint8_t color;        // every pixel
    uint16_t delay;       // hundredths of a second
    bool control = true;  // with a graphic control extension (the delay's home)
};

void Put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

// LZW data of `count` pixels of one palette index, minimum code size 2. A
// clear code before every second pixel keeps the code size at 3 bits.
std::vector<uint8_t> LzwOneColour(uint8_t index, int count)
{
    const int clear = 4;
    const int end = 5;
    std::vector<uint8_t> bytes;
    uint32_t acc = 0;
    int bits = 0;
    auto put = [&](int code) {
        acc |= static_cast<uint32_t>(code) << bits;
        bits += 3;
        while (bits >= 8) {
            bytes.push_back(static_cast<uint8_t>(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    for (int i = 0; i < count; ++i) {
        if (i % 2 == 0)
            put(clear);
        put(index);
    }
    put(end);
    if (bits > 0)
        bytes.push_back(static_cast<uint8_t>(acc & 0xFF));
    return bytes;
}

// A GIF89a of `width` x `height` with one frame per entry, looping.
std::vector<uint8_t> MakeGif(int width, int height, const std::vector<GifFrame>& frames)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, width);
    Put16(out, height);
    out.push_back(0x91);  // global table of 4 colours
    out.push_back(0);
    out.push_back(0);
    for (uint32_t rgb : kRgb) {
        out.push_back(static_cast<uint8_t>(rgb >> 16));
        out.push_back(static_cast<uint8_t>(rgb >> 8));
        out.push_back(static_cast<uint8_t>(rgb));
    }
    if (frames.size() > 1) {
        const char loop[] = "\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00";
        out.insert(out.end(), loop, loop + sizeof(loop) - 1);
    }
    for (const GifFrame& frame : frames) {
        if (frame.control) {
            out.insert(out.end(), {0x21, 0xF9, 0x04, 0x04});
            Put16(out, frame.delay);
            out.insert(out.end(), {0x00, 0x00});
        }
        out.push_back(0x2C);
        Put16(out, 0);
        Put16(out, 0);
        Put16(out, width);
        Put16(out, height);
        out.push_back(0);
        out.push_back(2);  // minimum code size
        const std::vector<uint8_t> data = LzwOneColour(frame.color, width * height);
        for (size_t at = 0; at < data.size(); at += 255) {
            const size_t n = std::min<size_t>(255, data.size() - at);
            out.push_back(static_cast<uint8_t>(n));
            out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                       data.begin() + static_cast<std::ptrdiff_t>(at + n));
        }
        out.push_back(0);
    }
    out.push_back(0x3B);
    return out;
}

const std::vector<GifFrame> kThreeFrames = {{Red, 0}, {Green, 5}, {Blue, 20}};

// A window with one GifAnim "g" at (10, 10) of 20 x 20 (unless the element
// says otherwise), its image `file` in the skin archive.
class GifWindow {
public:
    GifWindow(const std::vector<uint8_t>& file, const std::wstring& attributes = L"",
              const std::string& fileName = "anim.gif")
    {
        TestArchive archive;
        archive.Add(fileName, file);
        host.UseArchive(archive);
        const std::wstring markup =
            WindowMarkup(L"<Container bkcolor=\"#FFFFFFFF\"><GifAnim name=\"g\" float=\"true\" pos=\"10,10,30,30\" "
                         L"bkimage=\"" +
                             std::wstring(fileName.begin(), fileName.end()) + L"\" " + attributes +
                             L"/></Container>",
                         100, 60);
        host.Build(markup.c_str());
        gif = host.FindAs<CGifAnimUI>(L"g");
        // Paint only: pumping could let the real timer step a frame.
        host.Paint();
    }
    // The colour at the middle of the control as painted now.
    uint32_t Shown()
    {
        const Pixels px = host.Capture();
        const RECT& rc = gif->GetBounds();
        return px.At((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    }
    // Fires the frame timer now; false when it is not running.
    bool Tick() { return host.StepTimer(gif, CGifAnimUI::FrameTimerId); }

    UiHost host{100, 60};
    CGifAnimUI* gif = nullptr;
};

}  // namespace

TEST(GifAnimation, FramesPlayInTurnEachForItsOwnDelayWithZeroMeaningATenthOfASecond)
{
    GifWindow w(MakeGif(20, 20, kThreeFrames));
    ASSERT_TRUE(w.gif);
    ASSERT_TRUE(w.gif->HasImage());
    EXPECT_EQ(3u, w.gif->GetFrameCount());
    EXPECT_TRUE(w.gif->IsPlaying());

    struct Step {
        UINT frame;
        UINT period;
        uint32_t rgb;
    };
    const Step steps[] = {{0, 100, kRgb[Red]}, {1, 50, kRgb[Green]}, {2, 200, kRgb[Blue]}, {0, 100, kRgb[Red]},
                          {1, 50, kRgb[Green]}};
    for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i) {
        SCOPED_TRACE(i);
        if (i > 0)
            w.Tick();
        EXPECT_EQ(steps[i].frame, w.gif->GetCurrentFrame());
        EXPECT_EQ(steps[i].period, w.gif->GetFramePeriod(w.gif->GetCurrentFrame()));
        EXPECT_TRUE(w.gif->IsPlaying());
        EXPECT_EQ(steps[i].rgb, w.Shown());
    }
    EXPECT_EQ(0u, w.gif->GetFramePeriod(3));  // no delay past the last frame
}

TEST(GifAnimation, AStillImageIsDrawnAndStartsNoTimer)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::string name;
    };
    const Case cases[] = {
        {"one-frame GIF with a delay", MakeGif(20, 20, {{Blue, 30}}), "still.gif"},
        {"one-frame GIF without a delay", MakeGif(20, 20, {{Blue, 0, false}}), "still.gif"},
        {"BMP", MakeBmp(20, 20, {}, 0xFF0000FF), "still.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifWindow w(c.file, L"", c.name);
        ASSERT_TRUE(w.gif && w.gif->HasImage());
        EXPECT_FALSE(w.gif->IsPlaying());
        EXPECT_EQ(kRgb[Blue], w.Shown());
        w.gif->SetVisible(false);
        w.gif->SetVisible(true);
        w.gif->PlayGif();
        EXPECT_FALSE(w.gif->IsPlaying());
        EXPECT_FALSE(w.host.Manager().KillControlTimer(w.gif, CGifAnimUI::FrameTimerId));  // none was started
        w.Tick();
        EXPECT_EQ(0u, w.gif->GetCurrentFrame());
    }
}

TEST(GifAnimation, HidingStopsAtTheFirstFrameAndShowingPlaysEvenWithoutAutoplay)
{
    GifWindow w(MakeGif(20, 20, kThreeFrames), L"autoplay=\"no\"");
    ASSERT_TRUE(w.gif && w.gif->HasImage());
    EXPECT_FALSE(w.gif->IsAutoPlay());
    EXPECT_FALSE(w.gif->IsPlaying());
    w.gif->SetVisible(true);  // shown: plays whatever "autoplay" says
    EXPECT_TRUE(w.gif->IsPlaying());
    w.Tick();
    w.Tick();
    EXPECT_EQ(2u, w.gif->GetCurrentFrame());

    w.gif->SetVisible(false);
    EXPECT_FALSE(w.gif->IsPlaying());
    EXPECT_EQ(0u, w.gif->GetCurrentFrame());
    EXPECT_FALSE(w.Tick());  // the timer stopped with the hiding
    EXPECT_EQ(0u, w.gif->GetCurrentFrame());

    w.gif->SetVisible(true);
    EXPECT_TRUE(w.gif->IsPlaying());
    EXPECT_EQ(kRgb[Red], w.Shown());
    w.Tick();
    EXPECT_EQ(1u, w.gif->GetCurrentFrame());
    EXPECT_EQ(kRgb[Green], w.Shown());

    // Another image stops the animation and is loaded at the next paint.
    w.gif->SetBkImage(L"other.gif");
    EXPECT_FALSE(w.gif->IsPlaying());
    EXPECT_FALSE(w.gif->HasImage());
}

TEST(GifAnimation, UnderAHiddenContainerTheTimerStopsAndTicksAgainOnceItIsShown)
{
    TestArchive archive;
    archive.Add("anim.gif", MakeGif(20, 20, kThreeFrames));
    UiHost host(100, 60);
    host.UseArchive(archive);
    ASSERT_NE(nullptr, host.Build(WindowMarkup(L"<Container bkcolor=\"#FFFFFFFF\"><Container name=\"box\">"
                                               L"<GifAnim name=\"g\" float=\"true\" pos=\"10,10,30,30\" "
                                               L"bkimage=\"anim.gif\"/></Container></Container>",
                                               100, 60)
                                       .c_str()));
    auto* gif = host.FindAs<CGifAnimUI>(L"g");
    CControlUI* box = host.Find(L"box");
    ASSERT_TRUE(gif && box);
    host.Paint();
    ASSERT_TRUE(gif->IsPlaying());
    ASSERT_TRUE(host.StepTimer(gif, CGifAnimUI::FrameTimerId));
    EXPECT_EQ(1u, gif->GetCurrentFrame());

    box->SetVisible(false);
    EXPECT_FALSE(gif->IsPlaying());
    UINT_PTR id = 0;
    EXPECT_FALSE(host.Manager().FindControlTimer(gif, CGifAnimUI::FrameTimerId, id)) << "no timer runs";
    EXPECT_FALSE(host.StepTimer(gif, CGifAnimUI::FrameTimerId));
    gif->SetVisible(true);  // its own flag changes nothing while the container hides it
    EXPECT_FALSE(gif->IsPlaying());

    box->SetVisible(true);
    EXPECT_TRUE(gif->IsPlaying());
    EXPECT_EQ(0u, gif->GetCurrentFrame());
    ASSERT_TRUE(host.StepTimer(gif, CGifAnimUI::FrameTimerId));
    EXPECT_EQ(1u, gif->GetCurrentFrame());
}

// A playing animation taken out with keep loses its timer with the window (the
// window forgets what it kept for the control); put back, it plays on: the
// window's real timer advances its frames again and each one is painted.
TEST(GifAnimation, APlayingAnimationTakenOutWithKeepAndPutBackPlaysOn)
{
    FreedMemoryCheck check;
    GifWindow w(MakeGif(20, 20, kThreeFrames));
    ASSERT_TRUE(w.gif && w.gif->IsPlaying());
    auto* stage = static_cast<IContainerUI*>(w.gif->GetParent()->QueryInterfaceByName(L"IContainer"));
    ASSERT_NE(nullptr, stage);
    ASSERT_TRUE(w.host.PumpUntil([&] { return w.gif->GetCurrentFrame() == 1; }));

    ASSERT_TRUE(stage->RemoveChild(w.gif, true));
    UINT_PTR id = 0;
    EXPECT_FALSE(w.host.Manager().FindControlTimer(w.gif, CGifAnimUI::FrameTimerId, id));
    ASSERT_TRUE(stage->AddChild(w.gif));
    w.host.Settle();
    for (UINT step = 0; step < 3; ++step) {
        const UINT frame = w.gif->GetCurrentFrame();
        const UINT next = (frame + 1) % 3;
        ASSERT_TRUE(w.host.PumpUntil([&] { return w.gif->GetCurrentFrame() == next; }))
            << "frozen at frame " << frame << " after being put back";
        EXPECT_TRUE(w.gif->IsPlaying());
        EXPECT_EQ(kRgb[kThreeFrames[next].color], w.Shown());
    }
}

TEST(GifAnimation, AutosizeTakesThePixelSizeOfTheImage)
{
    GifWindow sized(MakeGif(24, 16, kThreeFrames), L"autosize=\"true\"");
    ASSERT_TRUE(sized.gif && sized.gif->HasImage());
    EXPECT_EQ(24, sized.gif->GetFixedWidth());
    EXPECT_EQ(16, sized.gif->GetFixedHeight());

    GifWindow fixed(MakeGif(24, 16, kThreeFrames));
    ASSERT_TRUE(fixed.gif && fixed.gif->HasImage());
    EXPECT_FALSE(fixed.gif->IsAutoSize());
    EXPECT_EQ(20, fixed.gif->GetFixedWidth());  // from "pos"
}

TEST(GifAnimation, BrokenImagesAreRefusedAndTriedAgainAtTheNextPaint)
{
    const std::vector<uint8_t> good = MakeGif(20, 20, kThreeFrames);
    std::vector<uint8_t> noFrames(good.begin(), good.begin() + 6 + 7 + 12);  // header, screen, palette
    noFrames.push_back(0x3B);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"signature only", {'G', 'I', 'F', '8', '9', 'a'}},
        {"no frames", noFrames},
        {"not an image", std::vector<uint8_t>(300, 0xA5)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GifWindow w(c.file);
        ASSERT_TRUE(w.gif);
        EXPECT_FALSE(w.gif->HasImage());
        EXPECT_FALSE(w.gif->IsPlaying());
        EXPECT_EQ(0u, w.gif->GetFrameCount());
        EXPECT_EQ(kRgb[White], w.Shown());  // paints nothing, tries again, still nothing
    }
    // Cut anywhere: either refused, or whatever the decoder kept is played
    // within its frames and delays.
    for (size_t cut = 1; cut < good.size(); cut += 7) {
        SCOPED_TRACE(cut);
        GifWindow w(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut)));
        ASSERT_TRUE(w.gif);
        w.Shown();
        if (!w.gif->HasImage())
            continue;
        ASSERT_GE(w.gif->GetFrameCount(), 1u);
        for (UINT i = 0; i < 2 * w.gif->GetFrameCount(); ++i) {
            w.Tick();
            w.Shown();
            EXPECT_LT(w.gif->GetCurrentFrame(), w.gif->GetFrameCount());
        }
    }
}

TEST(GifAnimation, FrameDelaysAreTakenOnlyFromAWholeRecordThatCoversEveryFrame)
{
    // A property record as GDI+ returns it: the header, then the value.
    struct Record {
        Gdiplus::PropertyItem item;
        UINT delays[3];
    };
    auto make = [](Record& r, PROPID id, WORD type, ULONG length) {
        r.item.id = id;
        r.item.length = length;
        r.item.type = type;
        r.item.value = r.delays;
        r.delays[0] = 0;
        r.delays[1] = 5;
        r.delays[2] = 20;
    };
    const size_t whole = offsetof(Record, delays) + sizeof(UINT) * 3;  // without the tail padding
    Record r;
    make(r, 0x5100, 4, 12);
    EXPECT_EQ(r.delays, CGifAnimUI::FrameDelaysIn(&r, whole, 3));
    EXPECT_EQ(r.delays, CGifAnimUI::FrameDelaysIn(&r, whole, 2));  // more delays than frames is fine

    struct Case {
        const char* what;
        PROPID id;
        WORD type;
        ULONG length;
        size_t size;
        UINT frames;
        int valueOffset;  // moves the value pointer
    };
    const Case cases[] = {
        {"fewer delays than frames", 0x5100, 4, 8, whole, 3, 0},
        {"buffer cut before the last delay", 0x5100, 4, 12, whole - 4, 3, 0},
        {"buffer smaller than the header", 0x5100, 4, 12, sizeof(Gdiplus::PropertyItem) - 1, 3, 0},
        {"another property", 0x5101, 4, 12, whole, 3, 0},
        {"16-bit values", 0x5100, 3, 12, whole, 3, 0},
        {"no frames", 0x5100, 4, 12, whole, 0, 0},
        {"value behind the buffer", 0x5100, 4, 12, whole, 3, 4},
        {"value inside the header", 0x5100, 4, 12, whole, 3, -8},
        {"misaligned value", 0x5100, 4, 8, whole, 2, 1},
        {"frame count that overflows the length", 0x5100, 4, 12, whole, 0x40000001u, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make(r, c.id, c.type, c.length);
        r.item.value = reinterpret_cast<unsigned char*>(r.delays) + c.valueOffset;
        EXPECT_EQ(nullptr, CGifAnimUI::FrameDelaysIn(&r, c.size, c.frames));
    }
    EXPECT_EQ(nullptr, CGifAnimUI::FrameDelaysIn(nullptr, sizeof(r), 3));
}

TEST(GifAnimation, LoadsFromTheSkinFolderOrAsAPathWithoutAnArchive)
{
    CSkinManager::ReleaseSharedResources();  // no archive
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    const std::wstring folder = std::wstring(temp) + L"gifanim_test_" + std::to_wstring(::GetCurrentProcessId());
    ::CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring file = folder + L"\\anim.gif";
    const std::vector<uint8_t> bytes = MakeGif(20, 20, kThreeFrames);
    FILE* f = _wfopen(file.c_str(), L"wb");
    ASSERT_TRUE(f);
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);

    for (bool fromFolder : {true, false}) {
        SCOPED_TRACE(fromFolder ? "skin folder" : "full path");
        CSkinManager::SetSkinFolder(fromFolder ? folder.c_str() : L"");
        UiHost host(100, 60);
        auto* gif = new CGifAnimUI;
        gif->SetBkImage(fromFolder ? L"anim.gif" : file.c_str());
        host.Attach(gif);
        host.Paint();
        EXPECT_TRUE(gif->HasImage());
        EXPECT_EQ(3u, gif->GetFrameCount());
    }
    CSkinManager::SetSkinFolder(L"");
    ::DeleteFileW(file.c_str());
    ::RemoveDirectoryW(folder.c_str());
}

TEST(GifAnimation, AWindowWithOnlyAGifStartsGdiplusOnceAndItOutlivesTheControl)
{
    // Each test runs in a process of its own, so GDI+ has not been started
    // here yet: the GIF window must do it without any label's help.
    const std::vector<uint8_t> file = MakeGif(20, 20, kThreeFrames);
    {
        GifWindow w(file);
        ASSERT_TRUE(w.gif && w.gif->HasImage());
        EXPECT_EQ(kRgb[Red], w.Shown());
    }
    // The first control is gone; GDI+ still runs for the next one.
    EXPECT_TRUE(EnsureGdiplus());
    Gdiplus::GpBitmap* bitmap = nullptr;
    EXPECT_EQ(Gdiplus::Ok,
              Gdiplus::DllExports::GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &bitmap));
    if (bitmap)
        Gdiplus::DllExports::GdipDisposeImage(bitmap);
    GifWindow second(file);
    ASSERT_TRUE(second.gif && second.gif->HasImage());
    EXPECT_EQ(kRgb[Red], second.Shown());
}

TEST(GifAnimation, TheTagWordIsCaseSensitiveAndTheControlAnswersByIt)
{
    UiHost host(100, 60);
    host.Build(WindowMarkup(L"<Container><GifAnim name=\"a\"/><gifanim name=\"b\"/></Container>", 100, 60).c_str());
    auto* gif = host.FindAs<CGifAnimUI>(L"a");
    ASSERT_TRUE(gif);
    EXPECT_EQ(gif, gif->QueryInterfaceByName(L"GifAnim"));
    EXPECT_EQ(nullptr, host.Find(L"b"));
}
