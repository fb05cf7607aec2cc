// Window capture for the windowed tests: client areas, the screen, whole
// window trees with their native children and pop-ups, and layered buffers;
// plus the archive scope of the skinned test windows. Test (UI) thread only.
#include "tests/ui_harness/WindowCapture.h"

#include <algorithm>
#include <vector>

#include "tests/ui_harness/SkinWindow.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CContainerUI.h"

namespace UiTest {

namespace {

// Copies `width` x `height` pixels of `source` at (x, y) into a fresh bitmap and reads it.
Pixels CopyFromDC(HDC source, int x, int y, int width, int height)
{
    // A null DC or an empty rectangle gives an empty Pixels before any GDI object is made, so
    // callers can pass sizes straight from a window rectangle.
    if (!source || width <= 0 || height <= 0)
        return Pixels();
    HDC memory = ::CreateCompatibleDC(source);
    // Made compatible with `source`, not with `memory`: a new memory DC holds a monochrome bitmap,
    // and a bitmap compatible with it would lose the colours.
    HBITMAP bitmap = ::CreateCompatibleBitmap(source, width, height);
    // The old bitmap must go back in after the copy, because a bitmap still selected into a DC
    // cannot be deleted.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, source, x, y, SRCCOPY);
    ::SelectObject(memory, old);
    Pixels out = Pixels::FromBitmap(bitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return out;
}

// One window's own image, the size of its window rectangle.
Pixels WindowImage(HWND hwnd, CaptureMethod method)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    const int width = rc.right - rc.left;
    const int height = rc.bottom - rc.top;
    if (method == CaptureMethod::Screen) {
        ::UpdateWindow(hwnd);  // what is due is drawn first, as a person would see it
        // The window DC starts at the window's top left corner, frame and title bar included, so
        // (0, 0) with the window's size takes the same area as the PrintWindow path below.
        HDC dc = ::GetWindowDC(hwnd);
        Pixels out = CopyFromDC(dc, 0, 0, width, height);
        ::ReleaseDC(hwnd, dc);
        return out;
    }
    // The screen path leaves this check to CopyFromDC; this path makes its own bitmap and so needs
    // its own.
    if (width <= 0 || height <= 0)
        return Pixels();
    // The screen DC only lends its colour format to the memory DC and the bitmap, and is released
    // before the window draws.
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
    ::ReleaseDC(nullptr, screen);
    // With flags of 0 PrintWindow draws the whole window, not just its client area, which is why
    // the bitmap has the size of the window rectangle.
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::PrintWindow(hwnd, memory, 0);
    ::SelectObject(memory, old);
    Pixels out = Pixels::FromBitmap(bitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    return out;
}

// `origin` is the screen position of pixel (0, 0). With an origin of (-100, 50) the screen point
// (-90, 60) is pixel (10, 10).
struct Canvas {
    Pixels pixels;
    POINT origin;
};

// Overwrites what is there, so the order of calls decides what lies on top. Only the top left
// corner of `at` counts; the size comes from the image. `clip` is in screen coordinates and must
// lie within the canvas, since the pixel index is not checked here.
void Paste(Canvas& canvas, const Pixels& image, const RECT& at, const RECT& clip)
{
    for (int y = 0; y < image.Height(); ++y) {
        const int sy = at.top + y;
        if (sy < clip.top || sy >= clip.bottom)
            continue;
        for (int x = 0; x < image.Width(); ++x) {
            const int sx = at.left + x;
            if (sx < clip.left || sx >= clip.right)
                continue;
            canvas.pixels.Ref(sx - canvas.origin.x, sy - canvas.origin.y) = image.Argb(x, y);
        }
    }
}

// Draws `hwnd`, then its visible children bottom of the z-order first, each
// clipped to its parent's client area.
void DrawWithChildren(Canvas& canvas, HWND hwnd, const RECT& clip, CaptureMethod method)
{
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    // The window goes in before its children, which then overwrite the part they cover.
    Paste(canvas, WindowImage(hwnd, method), rc, clip);
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    ::MapWindowPoints(hwnd, nullptr, reinterpret_cast<POINT*>(&client), 2);
    // Intersecting with the clip handed down cuts a grandchild by every ancestor, not just by its
    // parent. A parent client area of 0 to 200 under a clip of 50 to 150 leaves 50 to 150; when
    // the two do not meet the result is empty and Paste writes nothing.
    RECT childClip = {};
    ::IntersectRect(&childClip, &client, &clip);
    // GW_CHILD gives the topmost child and GW_HWNDLAST the bottom one among its siblings;
    // GW_HWNDPREV then climbs towards the top. Without children the first handle is null and the
    // loop does not run. A hidden child is skipped with everything inside it.
    for (HWND child = ::GetWindow(::GetWindow(hwnd, GW_CHILD), GW_HWNDLAST); child;
         child = ::GetWindow(child, GW_HWNDPREV))
        if (::IsWindowVisible(child))
            DrawWithChildren(canvas, child, childClip, method);
}

// Travels through the LPARAM of EnumThreadWindows: `top` goes in, `found` comes out.
struct PopupSearch {
    HWND top;
    std::vector<HWND> found;  // top of the z-order first
};

// Returns TRUE on every path, since FALSE would end the enumeration before the remaining windows
// were looked at.
BOOL CALLBACK CollectPopup(HWND hwnd, LPARAM data)
{
    auto* search = reinterpret_cast<PopupSearch*>(data);
    if (hwnd == search->top || !::IsWindowVisible(hwnd))
        return TRUE;
    // Climbs the chain of owners, so a pop-up of a pop-up counts too: for a list owned by a dialog
    // that `top` owns, the first step meets the dialog and the second meets `top`.
    for (HWND owner = ::GetWindow(hwnd, GW_OWNER); owner; owner = ::GetWindow(owner, GW_OWNER)) {
        if (owner == search->top) {
            search->found.push_back(hwnd);
            break;
        }
    }
    return TRUE;
}

}  // namespace

std::wstring ModuleFolder()
{
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path);
    // The + 1 keeps the separator: "C:\t\a.exe" gives "C:\t\". With no separator at all npos + 1
    // wraps to 0 and the folder is empty.
    return folder.substr(0, folder.find_last_of(L"\\/") + 1);
}

Pixels CaptureWindow(HWND hwnd)
{
    // A client rectangle starts at (0, 0), so `right` and `bottom` serve as width and height
    // below.
    RECT rc = {};
    ::GetClientRect(hwnd, &rc);
    HDC window = ::GetDC(hwnd);
    Pixels out = CopyFromDC(window, 0, 0, rc.right, rc.bottom);
    ::ReleaseDC(hwnd, window);
    return out;
}

Pixels CaptureScreen(const RECT& screenRect)
{
    // The screen DC uses screen coordinates, so the corner of `screenRect` is the source offset as
    // it stands.
    HDC screen = ::GetDC(nullptr);
    Pixels out = CopyFromDC(screen, screenRect.left, screenRect.top, screenRect.right - screenRect.left,
                            screenRect.bottom - screenRect.top);
    ::ReleaseDC(nullptr, screen);
    return out;
}

Pixels CaptureWindowTree(HWND top, CaptureMethod method, POINT* origin)
{
    // A null or destroyed window gives an empty image and leaves `origin` unwritten.
    if (!::IsWindow(top))
        return Pixels();
    // The windows searched are those of the thread that made `top`, whichever thread calls.
    PopupSearch search{top, {}};
    ::EnumThreadWindows(::GetWindowThreadProcessId(top, nullptr), &CollectPopup,
                        reinterpret_cast<LPARAM>(&search));
    // Grows from the window's own rectangle to take in each pop-up. A window from 100 to 500 with
    // a pop-up from 450 to 700 gives 100 to 700, a canvas 600 wide.
    RECT bounds = {};
    ::GetWindowRect(top, &bounds);
    for (HWND popup : search.found) {
        RECT rc = {};
        ::GetWindowRect(popup, &rc);
        ::UnionRect(&bounds, &bounds, &rc);
    }
    // `bounds` sizes the canvas and is also the outermost clip of each DrawWithChildren call
    // below, which keeps all of Paste's writes inside the image.
    Canvas canvas{Pixels(bounds.right - bounds.left, bounds.bottom - bounds.top), {bounds.left, bounds.top}};
    DrawWithChildren(canvas, top, bounds, method);
    // Pop-ups over the window, the lowest in the z-order first.
    for (auto it = search.found.rbegin(); it != search.found.rend(); ++it)
        DrawWithChildren(canvas, *it, bounds, method);
    if (origin)
        *origin = canvas.origin;
    return canvas.pixels;
}

Pixels CaptureLayeredBuffer(SkinUI::CSkinManager& manager, DWORD timeoutMs)
{
    // Both conditions have to hold at the same moment: a buffer exists and no paint is under way,
    // so a half-drawn picture is not read. The bitmap is asked for again after the wait, not kept
    // from an earlier check.
    if (!PumpUntil([&] { return manager.GetOffscreenBitmap() != nullptr && !manager.IsInPaint(); }, timeoutMs))
        return Pixels();
    return Pixels::FromBitmap(manager.GetOffscreenBitmap());
}

// ---- ScopedSkinArchive -------------------------------------------------------------

ScopedSkinArchive::ScopedSkinArchive(const TestArchive& archive) : m_bytes(archive.Bytes())
{
    SkinUI::CSkinManager::ReleaseSharedResources();  // a memory archive in use is not replaced otherwise
    SkinUI::CSkinManager::UseSkinZipInMemory(m_bytes.data(), static_cast<unsigned int>(m_bytes.size()));
}

// A destructor's body runs before the members are destroyed, so the shared resources are released
// while `m_bytes`, whose data was handed over as a pointer, still exists.
ScopedSkinArchive::~ScopedSkinArchive() { SkinUI::CSkinManager::ReleaseSharedResources(); }

::testing::AssertionResult WithinWorkArea(HWND hwnd)
{
    if (!::IsWindow(hwnd))
        return ::testing::AssertionFailure() << "no window";
    RECT rc = {};
    ::GetWindowRect(hwnd, &rc);
    MONITORINFO monitor = {};
    // GetMonitorInfoW fails unless the size is set beforehand.
    monitor.cbSize = sizeof(monitor);
    // The nearest monitor is taken even for a window that lies off every screen. If its data
    // cannot be read, the work area of the primary monitor stands in.
    if (!::GetMonitorInfoW(::MonitorFromWindow(hwnd, MONITOR_DEFAULTTONEAREST), &monitor))
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &monitor.rcWork, 0);
    const RECT& work = monitor.rcWork;
    // `right` and `bottom` are exclusive in both rectangles, so equal edges still count as inside:
    // a window ending at 1920 fits a work area ending at 1920.
    if (rc.left >= work.left && rc.top >= work.top && rc.right <= work.right && rc.bottom <= work.bottom)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "window (" << rc.left << ", " << rc.top << ") - (" << rc.right << ", "
                                         << rc.bottom << ") leaves the work area (" << work.left << ", " << work.top
                                         << ") - (" << work.right << ", " << work.bottom << ")";
}

namespace {
// Rows of ink that `text`, drawn on one line centred in a box `height` high as a label
// draws it, leaves above and below the box.
int InkOutsideBox(HFONT font, const std::wstring& text, int width, int height)
{
    // Spare rows above and below the box catch the ink that leaves it. A height of 20 gives a
    // margin of 28, a canvas of 76 rows and a box on rows 28 to 47.
    const int margin = height + 8;
    const int canvasWidth = width + 8;
    const int canvasHeight = height + 2 * margin;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = canvasWidth;
    // A negative height makes the bitmap top-down, so row y starts at y * canvasWidth in the scan
    // below. At 32 bits a pixel the rows need no padding.
    info.bmiHeader.biHeight = -canvasHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC dc = ::CreateCompatibleDC(nullptr);
    HBITMAP bitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        ::DeleteDC(dc);
        return 0;
    }
    HGDIOBJ oldBitmap = ::SelectObject(dc, bitmap);
    HGDIOBJ oldFont = ::SelectObject(dc, font);
    RECT all = {0, 0, canvasWidth, canvasHeight};
    ::FillRect(dc, &all, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB(0, 0, 0));
    // DT_NOCLIP lets the glyphs draw beyond the box, which is the ink to be counted. DT_VCENTER
    // takes effect only together with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as itself.
    RECT box = {0, margin, width, margin + height};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP | DT_NOPREFIX);
    ::GdiFlush();
    // GDI may batch its drawing, so the flush above has to come before the bitmap's memory is read
    // directly.
    const uint32_t* pixels = static_cast<const uint32_t*>(bits);
    int rows = 0;
    for (int y = 0; y < canvasHeight; ++y) {
        if (y >= margin && y < margin + height)
            continue;
        for (int x = 0; x < canvasWidth; ++x) {
            // The mask drops the top byte, which holds no colour. Whatever is not pure white is
            // ink, the grey edge of a smoothed glyph included, and one such pixel is enough for
            // its row.
            if ((pixels[y * canvasWidth + x] & 0xFFFFFF) != 0xFFFFFF) {
                ++rows;
                break;
            }
        }
    }
    ::SelectObject(dc, oldFont);
    ::SelectObject(dc, oldBitmap);
    ::DeleteObject(bitmap);
    ::DeleteDC(dc);
    return rows;
}
}  // namespace

::testing::AssertionResult TextFits(SkinUI::CSkinManager& manager, SkinUI::CLabelUI* label, const std::wstring& text,
                                    int endX, int slack)
{
    if (!label)
        return ::testing::AssertionFailure() << "no label";
    HWND hwnd = manager.GetHostWindow();
    const HFONT font = manager.GetFontHandle(label->GetFont());
    HDC dc = ::GetDC(hwnd);
    // The extent is measured with the font selected into the DC, so the label's font has to be in
    // place first.
    HGDIOBJ old = ::SelectObject(dc, font);
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(hwnd, dc);
    RECT bounds = label->GetBounds();
    // `endX` can only narrow the room: a negative value, or one at or past the right edge, changes
    // nothing, while 0 is a real limit.
    if (endX >= 0 && endX < bounds.right)
        bounds.right = endX;
    const RECT padding = label->GetTextPadding();
    // Bounds from 10 to 210 with a padding of 5 on each side leave 190; an `endX` of 150 brings
    // that down to 130.
    const int room = (bounds.right - bounds.left) - padding.left - padding.right;
    const int height = (bounds.bottom - bounds.top) - padding.top - padding.bottom;
    // The box may be lower than the line's cell: only ink beyond it is cut.
    const int cutRows = height > 0 ? InkOutsideBox(font, text, std::max<int>(size.cx, 1), height) : size.cy;
    // The slack applies to width and rows separately: with a room of 190 and a slack of 1, a text
    // 191 wide passes and one 192 wide does not.
    if (size.cx <= room + slack && cutRows <= slack)
        return ::testing::AssertionSuccess();
    std::string name;
    // Characters outside ASCII become question marks, so the name can go into the narrow message.
    for (wchar_t c : std::wstring(label->GetName().GetData()))
        name += c < 0x80 ? static_cast<char>(c) : '?';
    return ::testing::AssertionFailure() << "the text of \"" << name << "\" is " << size.cx << " pixels wide, its room "
                                         << room << "; " << cutRows << " rows of its ink fall outside its "
                                         << height << " pixels of height";
}

namespace {
std::string Narrow(const std::wstring& text)
{
    if (text.empty())
        return std::string();
    // The first call only asks for the number of bytes. As the length is given explicitly, no
    // terminator is counted or written.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        ::WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], size, nullptr,
                              nullptr);
    return out;
}

// Each shown label with a text, in the form `shown` gives it, with its fit: an
// untranslated key, or TextFits for a one-line text (a wrapping one is not measured).
using ShownTextCheck = std::function<void(SkinUI::CLabelUI*, const std::wstring&, const ::testing::AssertionResult&)>;
// Walks the tree depth first and leaves the verdicts to `check`, so one walk serves both the test
// expectation and the list of faults. A hidden control ends its branch, as its children are not
// shown either.
void CheckShown(SkinUI::CSkinManager& manager, SkinUI::CControlUI* control,
                const std::function<std::wstring(const std::wstring&)>& shown, int slack, const ShownTextCheck& check)
{
    if (!control || !control->IsVisible())
        return;
    if (auto* label = dynamic_cast<SkinUI::CLabelUI*>(control)) {
        const std::wstring text = shown(label->GetText().GetData());
        if (!text.empty()) {
            // Tested before the one-line condition, so a key left in a wrapping text is reported
            // too.
            if (text.find(L"%[") != std::wstring::npos)
                check(label, text, ::testing::AssertionFailure() << "a language key left in a text");
            else if (!(label->GetTextStyle() & DT_WORDBREAK) && !label->IsMultiLine())
                check(label, text, TextFits(manager, label, text, -1, slack));
        }
    }
    // A separate test, not an else: a control that is both label and container has its own text
    // checked and its children visited.
    if (auto* box = dynamic_cast<SkinUI::CContainerUI*>(control)) {
        for (int i = 0; i < box->GetChildCount(); ++i)
            CheckShown(manager, box->GetChildAt(i), shown, slack, check);
    }
}

// A label without a name is identified by its text in quotes.
std::string NameOf(SkinUI::CLabelUI* label, const std::wstring& text)
{
    const std::wstring name = label->GetName().GetData();
    return name.empty() ? "\"" + Narrow(text) + "\"" : Narrow(name);
}
}  // namespace

int ExpectShownTextsFit(SkinUI::CSkinManager& manager, const std::function<std::wstring(const std::wstring&)>& shown)
{
    int measured = 0;
    CheckShown(manager, manager.GetRootControl(), shown, 0,
               [&](SkinUI::CLabelUI*, const std::wstring&, const ::testing::AssertionResult& fits) {
                   ++measured;
                   // EXPECT_TRUE does not stop the test, so the walk goes on and each misfit is
                   // reported. A leftover language key also counts as measured.
                   EXPECT_TRUE(fits);
               });
    return measured;
}

std::vector<std::string> TextFaults(SkinUI::CSkinManager& manager, HWND hwnd, int slack)
{
    std::vector<std::string> faults;
    if (!manager.GetRootControl())
        return faults;
    // A paint now lays out what changed since the last one (a window resized after its
    // scaling, texts set since).
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    // Read after the paint, so that it is compared with boxes from the same layout.
    RECT client = {};
    ::GetClientRect(hwnd, &client);
    // The tokens are expanded in a copy, which leaves the label's own text as it was.
    const auto expanded = [](const std::wstring& text) {
        CUiString out(text.c_str());
        SkinUI::CSkinManager::ExpandLanguageTokens(out);
        return std::wstring(out.GetData());
    };
    CheckShown(manager, manager.GetRootControl(), expanded, slack,
               [&](SkinUI::CLabelUI* label, const std::wstring& text, const ::testing::AssertionResult& fits) {
                   const RECT rc = label->GetBounds();
                   if (rc.right <= rc.left || rc.bottom <= rc.top)
                       return;  // laid out to nothing: nothing of it is drawn
                   // Each side may stick out by `slack`: in a client area 300 wide with a slack of
                   // 1, a right edge of 301 passes and 302 is a fault. A box outside the window is
                   // reported instead of its text's fit, so a label adds at most one line.
                   if (rc.left < client.left - slack || rc.top < client.top - slack ||
                       rc.right > client.right + slack || rc.bottom > client.bottom + slack) {
                       faults.push_back(NameOf(label, text) + ": box " + std::to_string(rc.left) + "," +
                                        std::to_string(rc.top) + "-" + std::to_string(rc.right) + "," +
                                        std::to_string(rc.bottom) + " outside the window's " +
                                        std::to_string(client.right) + "x" + std::to_string(client.bottom));
                   } else if (!fits) {
                       faults.push_back(NameOf(label, text) + ": " + fits.message());
                   }
               });
    return faults;
}

// Each line ends in a newline, the last one too; an empty list gives an empty string.
std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string joined;
    for (const std::string& line : lines)
        joined += line + "\n";
    return joined;
}

::testing::AssertionResult NativeCaptionFits(HWND control, int margin)
{
    if (!::IsWindow(control))
        return ::testing::AssertionFailure() << "no control";
    // The buffer holds 255 characters and a terminator, so `length` and the measured width cover
    // at most that much of a caption.
    wchar_t text[256] = {};
    const int length = ::GetWindowTextW(control, text, 256);
    HDC dc = ::GetDC(control);
    // A DC from GetDC does not carry the control's font, so the control is asked for it.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size = {};
    ::GetTextExtentPoint32W(dc, text, length, &size);
    ::SelectObject(dc, old);
    ::ReleaseDC(control, dc);
    RECT client = {};
    ::GetClientRect(control, &client);
    // The margin is taken off both sides: a client width of 80 with a margin of 4 leaves 72.
    const int room = client.right - client.left - 2 * margin;
    if (size.cx <= room)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "a caption of " << length << " characters is " << size.cx
                                         << " pixels wide, its room " << room;
}

}  // namespace UiTest
