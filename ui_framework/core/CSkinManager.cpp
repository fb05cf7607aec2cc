// CSkinManager: construction, destruction, the process-wide statics of the
// framework (skin source, shared resources, manager list) and the window
// settings a skin's "Window" element applies. Resources are in
// CSkinManagerResources.cpp. One manager lives inside each skinned window
// object and is destroyed with it; the statics live until the process ends.
// UI thread only: the first manager constructed binds the UI thread.
#include "ui_framework/core/CSkinManager.h"

#include <cwchar>

#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinPainter.h"
#include "ui_framework/core/SkinZip.h"

namespace SkinUI {
namespace {

using SetLayeredWindowAttributesFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);

// With zipCached false only zipName is recorded and zip stays null; an in-memory archive always
// has zipCached true.
struct Statics {
    HINSTANCE instance = nullptr;
    HINSTANCE resourceModule = nullptr;
    CUiString skinFolder;
    CUiString zipName;
    SkinZipHandle* zip = nullptr;
    bool zipCached = true;
    bool hslOn = false;
    short hue = 180, saturation = 100, lightness = 100;
    HPEN outlinePen = nullptr;
    void* updateLayeredWindow = nullptr;
    // Tells "not looked up yet" from "looked up and missing", so a failed lookup is not repeated.
    bool updateLayeredLooked = false;
    CUiPtrArray managers;
    CUiPtrArray factories;
    TUiResources shared;
};

// The function-local static is built on the first call, so the statics are ready however early a
// caller needs them.
Statics& G() {
    static Statics statics;
    return statics;
}

// 300 becomes 255 and -5 becomes 0; a bare cast would wrap 300 round to 44.
BYTE ClampByte(int v) { return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v)); }

}  // namespace

TUiResources& CSkinManager::SharedResources() { return G().shared; }

CSkinManager::CSkinManager() {
    BindUiThread();
    SKINUI_ASSERT_UI_THREAD();
    Statics& g = G();
    TUiResources& shared = g.shared;
    // An empty face name means the shared set is not seeded yet. The name is written only once the
    // font exists, so after a failed CreateFontIndirectW the next manager runs this block again,
    // colours included.
    if (shared.defaultFont.faceName.IsEmpty()) {
        shared.disabledTextColor = 0xFFA7A6AA;
        shared.textColor = 0xFF000000;
        shared.linkColor = 0xFF0000FF;
        shared.linkHoverColor = 0xFFD3215F;
        shared.selectedBkColor = 0xFFBAE4FF;
        LOGFONTW lf = {};
        // The stock font is only read as a description; the shared set gets a font of its own made
        // from it.
        GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(lf), &lf);
        lf.lfCharSet = DEFAULT_CHARSET;
        HFONT font = CreateFontIndirectW(&lf);
        if (font) {
            shared.defaultFont.hFont = font;
            shared.defaultFont.faceName = lf.lfFaceName;
            // A negative lfHeight is a character height, so -11 gives size 11.
            shared.defaultFont.size = -lf.lfHeight;
            shared.defaultFont.bold = lf.lfWeight >= FW_BOLD;
            shared.defaultFont.underline = lf.lfUnderline == 1;
            shared.defaultFont.italic = lf.lfItalic == 1;
            shared.defaultFont.tm = TEXTMETRICW{};
        }
    }
    // Each manager starts with copies of the shared colours, so setting its own colours leaves
    // other windows alone.
    m_resources.disabledTextColor = shared.disabledTextColor;
    m_resources.textColor = shared.textColor;
    m_resources.linkColor = shared.linkColor;
    m_resources.linkHoverColor = shared.linkHoverColor;
    m_resources.selectedBkColor = shared.selectedBkColor;
    if (!g.outlinePen) {
        g.outlinePen = CreatePen(PS_SOLID, 1, RGB(220, 0, 0));
        LoadLibraryW(L"msimg32.dll");  // kept loaded for the process
    }
}

// The control tree goes first, while the fonts, images and timers its controls may still use
// exist.
CSkinManager::~CSkinManager() {
    SKINUI_ASSERT_UI_THREAD();
    ReleaseControlTree();
    if (m_resources.defaultFont.hFont) DeleteObject(m_resources.defaultFont.hFont);
    // Set to null at once, so that ClearFonts below does not meet a handle that is already
    // deleted.
    m_resources.defaultFont.hFont = nullptr;
    ClearFonts(false);
    ClearImages(false);
    ClearClassDefaults(false);
    ClearExtraWindowAttributes();
    ClearOptionGroups();
    KillAllTimers();
    if (m_hwndTooltip) DestroyWindow(m_hwndTooltip);
    m_hwndTooltip = nullptr;
    // The memory DCs go before the bitmaps, because GDI does not delete a bitmap that is still
    // selected into a DC.
    if (m_hdcOffscreen) DeleteDC(m_hdcOffscreen);
    if (m_hdcBackground) DeleteDC(m_hdcBackground);
    if (m_hbmpOffscreen) DeleteObject(m_hbmpOffscreen);
    if (m_hbmpBackground) DeleteObject(m_hbmpBackground);
    if (m_hdcWindow) ReleaseDC(m_hwnd, m_hdcWindow);
    CUiPtrArray& managers = G().managers;
    // Find gives a negative index for a manager that was never bound, since only BindWindow adds
    // to the list. Removing the entry keeps GetManagers from handing out a dead pointer.
    int at = managers.Find(this);
    if (at >= 0) managers.Remove(at);
}

// Starts the window's skin state afresh, even when the same window is bound again: resources and
// attributes loaded into this manager earlier are dropped, so bind before loading a skin. The
// shared set is not touched.
void CSkinManager::BindWindow(HWND hwnd, LPCWSTR name) {
    SKINUI_ASSERT_UI_THREAD();
    m_controlNames.Resize(83);
    ClearFonts(false);
    ClearImages(false);
    ClearClassDefaults(false);
    ClearExtraWindowAttributes();
    ClearOptionGroups();
    KillAllTimers();
    m_name = name ? name : L"";
    if (hwnd != m_hwnd) {
        // The old DC must be given back with the old window handle, so this comes before m_hwnd
        // changes.
        if (m_hdcWindow) ReleaseDC(m_hwnd, m_hdcWindow);
        m_hdcWindow = nullptr;
        m_hwnd = hwnd;
        if (hwnd) m_hdcWindow = GetDC(hwnd);
        CUiPtrArray& managers = G().managers;
        // Moving to another window must not list the manager twice.
        if (managers.Find(this) < 0) managers.Add(this);
    }
}

// ---- Statics ------------------------------------------------------------------

HINSTANCE CSkinManager::GetModuleInstance() { return G().instance; }

void CSkinManager::SetModuleInstance(HINSTANCE instance) { G().instance = instance; }

HINSTANCE CSkinManager::GetResourceModule() {
    Statics& g = G();
    return g.resourceModule ? g.resourceModule : g.instance;
}

CUiString CSkinManager::GetModuleFolder() {
    HINSTANCE instance = G().instance;
    // GetModuleFileNameW takes a null module as the running program, so a missing instance has to
    // be caught here.
    if (!instance) return CUiString();
    WCHAR path[MAX_PATH + 1] = {};
    DWORD n = GetModuleFileNameW(instance, path, MAX_PATH);
    // A path that does not fit returns the full buffer size, so a count of MAX_PATH means a
    // cut-off path and counts as failure.
    if (n == 0 || n >= MAX_PATH) return CUiString();
    CUiString folder(path);
    int slash = folder.ReverseFind(L'\\');
    return slash >= 0 ? folder.Left(slash + 1) : CUiString();
}

void CSkinManager::SetSkinFolder(LPCWSTR path) {
    CUiString& folder = G().skinFolder;
    folder = path ? path : L"";
    int n = folder.GetLength();
    // Names are appended to the folder without a separator, so "skin" is stored as "skin\" while
    // "skin/" stays as it is. An empty folder stays empty, which leaves names relative.
    if (n > 0 && folder.GetAt(n - 1) != L'\\' && folder.GetAt(n - 1) != L'/') folder += L'\\';
}

const CUiString& CSkinManager::GetSkinFolder() { return G().skinFolder; }

void CSkinManager::UseSkinZipFile(LPCWSTR name, bool keepOpen) {
    Statics& g = G();
    if (g.zipName == (name ? name : L"") && g.zipCached == keepOpen) return;
    if (g.zip) CloseSkinZip(g.zip);
    g.zip = nullptr;
    g.zipName = name ? name : L"";
    g.zipCached = keepOpen;
    if (keepOpen && !g.zipName.IsEmpty()) {
        // The path uses the skin folder as it is now, so SetSkinFolder has to be called before
        // this.
        CUiString path = g.skinFolder + g.zipName.GetData();
        g.zip = OpenSkinZip(path.GetData(), 0, ZIP_FILENAME);
    }
}

// A memory archive cannot be reopened by name later, so it is always kept open.
void CSkinManager::UseSkinZipInMemory(const void* data, unsigned int size) {
    Statics& g = G();
    // The name "membuffer" marks a memory archive. While it is set, further calls change nothing;
    // UseSkinZipFile or ReleaseSharedResources replaces it.
    if (g.zipName == L"membuffer") return;
    if (g.zip) CloseSkinZip(g.zip);
    g.zipName = L"membuffer";
    g.zipCached = true;
    g.zip = OpenSkinZip(data, size, ZIP_MEMORY);
}

const CUiString& CSkinManager::GetSkinZipName() { return G().zipName; }

SkinZipHandle* CSkinManager::GetSkinZipHandle() { return G().zip; }

bool CSkinManager::IsSkinZipCached() { return G().zipCached; }

CUiPtrArray* CSkinManager::GetControlFactories() { return &G().factories; }

// The three values are filled in either way; the return value tells whether the adjustment is on.
bool CSkinManager::GetGlobalHsl(short& hue, short& saturation, short& lightness) {
    Statics& g = G();
    hue = g.hue;
    saturation = g.saturation;
    lightness = g.lightness;
    return g.hslOn;
}

const CUiPtrArray& CSkinManager::GetManagers() { return G().managers; }

HPEN CSkinManager::GetOutlinePen() { return G().outlinePen; }

void* CSkinManager::GetUpdateLayeredWindowEntry() { return G().updateLayeredWindow; }

// Puts the archive settings back to their starting values, so a later UseSkinZipFile or
// UseSkinZipInMemory starts afresh. The skin folder, control factories, manager list and outline
// pen stay.
void CSkinManager::ReleaseSharedResources() {
    SKINUI_ASSERT_UI_THREAD();
    Statics& g = G();
    FreeFonts(g.shared);
    FreeImages(g.shared);
    FreeClassDefaults(g.shared);
    FreeStringValues(g.shared.languageTexts);
    if (g.zip) CloseSkinZip(g.zip);
    g.zip = nullptr;
    g.zipName.Empty();
    g.zipCached = true;
}

// ---- Window settings ------------------------------------------------------------

void CSkinManager::ApplyWindowAttribute(LPCWSTR name, LPCWSTR value) {
    SKINUI_ASSERT_UI_THREAD();
    if (!name || !value) return;
    // Most names match in any case, but "noactivate", "layeredopacity" and "layeredimage" must be
    // in lower case; another spelling of them ends in the extra attributes like any unknown name.
    if (_wcsicmp(name, L"size") == 0) {
        SIZE sz = CAttributeValue::ReadSize(value);
        SetInitialSize(sz.cx, sz.cy);
    } else if (_wcsicmp(name, L"sizebox") == 0) {
        SetSizeBorder(CAttributeValue::ReadRect(value));
    } else if (_wcsicmp(name, L"caption") == 0) {
        SetCaptionArea(CAttributeValue::ReadRect(value));
    } else if (_wcsicmp(name, L"roundcorner") == 0) {
        SIZE sz = CAttributeValue::ReadSize(value);
        SetCornerSize(sz.cx, sz.cy);
    } else if (_wcsicmp(name, L"mininfo") == 0) {
        SIZE sz = CAttributeValue::ReadSize(value);
        SetMinTrackSize(sz.cx, sz.cy);
    } else if (_wcsicmp(name, L"maxinfo") == 0) {
        SIZE sz = CAttributeValue::ReadSize(value);
        SetMaxTrackSize(sz.cx, sz.cy);
    } else if (_wcsicmp(name, L"showdirty") == 0) {
        SetShowDirty(CAttributeValue::IsTrueNoCase(value));
    } else if (std::wcscmp(name, L"noactivate") == 0) {
        SetNoActivate(CAttributeValue::IsTrueNoCase(value));
    } else if (_wcsicmp(name, L"opacity") == 0) {
        SetWindowOpacity(ClampByte(CAttributeValue::ReadInt(value)));
    } else if (std::wcscmp(name, L"layeredopacity") == 0) {
        SetLayeredOpacity(ClampByte(CAttributeValue::ReadInt(value)));
    } else if (std::wcscmp(name, L"layeredimage") == 0) {
        SetLayered(true);
        SetLayeredImage(value);
    } else if (_wcsicmp(name, L"disabledfontcolor") == 0) {
        SetDisabledTextColor(CAttributeValue::ReadColor(value));
    } else if (_wcsicmp(name, L"defaultfontcolor") == 0) {
        SetBaseTextColor(CAttributeValue::ReadColor(value));
    } else if (_wcsicmp(name, L"linkfontcolor") == 0) {
        SetLinkColor(CAttributeValue::ReadColor(value));
    } else if (_wcsicmp(name, L"linkhoverfontcolor") == 0) {
        SetLinkHoverColor(CAttributeValue::ReadColor(value));
    } else if (_wcsicmp(name, L"selectedcolor") == 0) {
        SetSelectedBkColor(CAttributeValue::ReadColor(value));
    } else {
        // Unknown names are kept rather than rejected, so the window can read its own settings
        // with GetExtraWindowAttribute.
        AddExtraWindowAttribute(name, value);
    }
}

void CSkinManager::SetInitialSize(int cx, int cy) {
    m_initialSize.cx = cx;
    m_initialSize.cy = cy;
    // The window is resized only while it has no root control; afterwards the size is just stored.
    if (m_hwnd && !m_root)
        SetWindowPos(m_hwnd, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CSkinManager::SetSizeBorder(const RECT& border) { m_sizeBorder = border; }

void CSkinManager::SetCaptionArea(const RECT& caption) { m_caption = caption; }

void CSkinManager::SetCornerSize(int cx, int cy) { m_cornerSize = SIZE{cx, cy}; }

void CSkinManager::SetMinTrackSize(int cx, int cy) { m_minTrack = SIZE{cx, cy}; }

void CSkinManager::SetMaxTrackSize(int cx, int cy) { m_maxTrack = SIZE{cx, cy}; }

void CSkinManager::SetShowDirty(bool show) { m_showDirty = show; }

void CSkinManager::SetNoActivate(bool noActivate) { m_noActivate = noActivate; }

void CSkinManager::SetWindowOpacity(BYTE alpha) {
    SKINUI_ASSERT_UI_THREAD();
    m_windowOpacity = alpha;
    if (!m_hwnd) return;
    HMODULE user32 = GetModuleHandleW(L"User32.dll");
    auto setAttributes = user32 ? reinterpret_cast<SetLayeredWindowAttributesFn>(
                                      GetProcAddress(user32, "SetLayeredWindowAttributes"))
                                : nullptr;
    if (!setAttributes) return;
    LONG_PTR exStyle = GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE);
    // SetLayeredWindowAttributes fails on a window without WS_EX_LAYERED, so the style comes
    // first.
    if (!(exStyle & WS_EX_LAYERED)) SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
    setAttributes(m_hwnd, 0, alpha, LWA_ALPHA);
    // Constant alpha and UpdateLayeredWindow output exclude each other. The flag is cleared before
    // MarkAllDirty so that the repaint goes through InvalidateRect.
    m_layered = false;
    MarkAllDirty();
}

void CSkinManager::SetLayeredOpacity(BYTE alpha) {
    m_layeredAlpha = alpha;
    m_opacityChanged = true;
    MarkAllDirty();
}

void CSkinManager::SetLayered(bool layered) {
    SKINUI_ASSERT_UI_THREAD();
    // Returning when the state is unchanged also keeps the timer from being started again.
    if (!m_hwnd || layered == m_layered) return;
    if (GetWindowLongPtrW(m_hwnd, GWL_STYLE) & WS_CHILD) return;
    Statics& g = G();
    if (!g.updateLayeredLooked) {
        g.updateLayeredLooked = true;
        HMODULE user32 = GetModuleHandleW(L"User32.dll");
        g.updateLayeredWindow =
            user32 ? reinterpret_cast<void*>(GetProcAddress(user32, "UpdateLayeredWindow")) : nullptr;
    }
    if (!g.updateLayeredWindow) return;
    LONG_PTR exStyle = GetWindowLongPtrW(m_hwnd, GWL_EXSTYLE);
    if (layered) {
        SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, exStyle | WS_EX_LAYERED);
        // In layered mode MarkDirty only collects a rectangle and invalidates nothing, so this 10
        // ms tick drives the repaint.
        SetTimer(m_hwnd, 0x2000, 10, nullptr);
    } else {
        SetWindowLongPtrW(m_hwnd, GWL_EXSTYLE, exStyle & ~static_cast<LONG_PTR>(WS_EX_LAYERED));
        KillTimer(m_hwnd, 0x2000);
    }
    // Must be set before MarkAllDirty, which picks its way of marking by this flag.
    m_layered = layered;
    MarkRootLayoutDirty();
    MarkAllDirty();
}

void CSkinManager::SetLayeredImage(LPCWSTR description) {
    SKINUI_ASSERT_UI_THREAD();
    m_layeredImage.Reset();
    m_layeredImage.description = description ? description : L"";
    RECT none = {};
    // A null DC only parses the description and loads the image through this manager.
    CSkinPainter::DrawImageString(nullptr, this, none, none, m_layeredImage);
}

void CSkinManager::MarkDirty(const RECT& rc) {
    RECT r = rc;
    // Clips to the client origin and keeps the rectangle from turning inside out: left -20, right
    // -5 becomes 0 and 0, an empty area.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    if (m_layered) {
        // The union is one bounding box: (0,0,10,10) and (50,50,60,60) give (0,0,60,60). An empty
        // rectangle adds nothing.
        UnionRect(&m_layeredDirty, &m_layeredDirty, &r);
    } else if (m_hwnd && IsWindowVisible(m_hwnd)) {
        // A window that is not shown is painted whole when it is: its controls' changes
        // need not each ask the system (a window scaled before it is shown changes all).
        InvalidateRect(m_hwnd, &r, FALSE);
    }
}

void CSkinManager::MarkAllDirty() {
    if (!m_hwnd) return;
    if (m_layered) {
        RECT client = {};
        GetClientRect(m_hwnd, &client);
        UnionRect(&m_layeredDirty, &m_layeredDirty, &client);
    } else {
        // Unlike MarkDirty, this does not check whether the window is visible. FALSE leaves the
        // background unerased, which avoids flicker.
        InvalidateRect(m_hwnd, nullptr, FALSE);
    }
}

// Only raises a flag; nothing is laid out or invalidated here, so repeated requests merge into
// one.
void CSkinManager::RequestLayout() { m_layoutDue = true; }

void CSkinManager::UseVirtualWindows(bool on) { m_virtualWindows = on; }

}  // namespace SkinUI
