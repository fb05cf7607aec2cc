// BaseWindow's scaling: the window is resized by its factor (within the screen) and
// every control of the classes below has its geometry, fonts and image descriptions
// rewritten, once, when the window receives "windowinit" (or, for a window that asks
// for it, before it is first shown). UI thread only.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <utility>

#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Utility.h"
#include "windows/BaseWindow.h"

using namespace SkinUI;

namespace {

// The factor tests pin in place of the screen's (0 = measure).
float g_screenScaleForTesting = 0.0f;

// The button offers setters for its state images only; the descriptions are read
// through its fields (a pointer to a protected member formed in a derived scope).
struct ButtonImageFields : CButtonUI {
    typedef TUiImageDraw CButtonUI::*Field;
    typedef void (CButtonUI::*Setter)(LPCWSTR);
    struct Entry {
        Field field;
        Setter setter;
    };
    // In the order the images are rewritten: normal, hot, disabled, focused, fore,
    // hot fore, pushed.
    static const Entry* List(int& count)
    {
        static const Entry entries[] = {
            {&ButtonImageFields::m_normalImage, &CButtonUI::SetNormalImage},
            {&ButtonImageFields::m_hotImage, &CButtonUI::SetHotImage},
            {&ButtonImageFields::m_disabledImage, &CButtonUI::SetDisabledImage},
            {&ButtonImageFields::m_focusedImage, &CButtonUI::SetFocusedImage},
            {&ButtonImageFields::m_foreImage, &CButtonUI::SetForeImage},
            {&ButtonImageFields::m_hotForeImage, &CButtonUI::SetHotForeImage},
            {&ButtonImageFields::m_pushedImage, &CButtonUI::SetPushedImage},
        };
        count = static_cast<int>(sizeof(entries) / sizeof(entries[0]));
        return entries;
    }
};

// The value of key="..." (quoted with ') after `pos`, up to the next quote.
bool ReadQuoted(const std::wstring& text, size_t valueStart, std::wstring& value)
{
    if (valueStart > text.size())
        return false;
    size_t end = text.find(L'\'', valueStart);
    if (end == std::wstring::npos)
        return false;
    value = text.substr(valueStart, end - valueStart);
    return true;
}

// Four comma-separated decimals; false with fewer.
bool ReadFour(const std::wstring& value, int out[4])
{
    const wchar_t* p = value.c_str();
    for (int i = 0; i < 4; ++i) {
        wchar_t* end = nullptr;
        long n = std::wcstol(p, &end, 10);
        if (end == p)
            return false;
        out[i] = static_cast<int>(n);
        p = end;
        if (i < 3) {
            if (*p != L',')
                return false;
            ++p;
        }
    }
    return true;
}

}  // namespace

void BaseWindow::SetScreenScaleForTesting(float factor)
{
    g_screenScaleForTesting = factor;
}

void BaseWindow::ScaleRect(RECT& rc, float factor)
{
    rc.left = static_cast<LONG>(rc.left * factor);
    rc.top = static_cast<LONG>(rc.top * factor);
    rc.right = static_cast<LONG>(rc.right * factor);
    rc.bottom = static_cast<LONG>(rc.bottom * factor);
}

bool BaseWindow::ScaleControls()
{
    if (scale == 0.0f)
        scale = g_screenScaleForTesting > 0.0f ? g_screenScaleForTesting : GetScreenScale();
    ScaleWindow();
    m_scaledFonts.clear();
    ScaleTree(m_manager.GetRootControl());
    // Scaling runs inside the first paint: the whole window is drawn again with the
    // new layout, not only the part the new size added.
    if (CControlUI* root = m_manager.GetRootControl())
        root->MarkLayoutDirty();
    ::InvalidateRect(m_hWnd, nullptr, FALSE);
    return true;
}

bool BaseWindow::ScaleAddedControl(CControlUI* top)
{
    if (!top || scale == 0.0f)
        return false;
    // The window's own controls are laid out at the skin's size when they are scaled;
    // a control made since is laid out the same way first, so that it ends up as they did.
    if (top->GetWidth() == 0 && top->GetHeight() == 0)
        top->SetBounds(RECT{0, 0, top->GetFixedWidth(), top->GetFixedHeight()}, false);
    ScaleTree(top);
    return true;
}

void BaseWindow::ScaleTree(CControlUI* top)
{
    if (!top)
        return;
    static const wchar_t* const kContainers[] = {L"Container", L"VerticalLayout", L"HorizontalLayout", L"List",
                                                 L"ListContainerElement"};
    for (CControlUI* control : ControlsOfClassBelow(top, L"Control"))
        ScaleControl(control);
    for (const wchar_t* word : kContainers) {
        for (CControlUI* control : ControlsOfClassBelow(top, word))
            ScaleContainer(control);
    }
    // "GifAnim": animated images keep their skin sizes.
    for (CControlUI* control : ControlsOfClassBelow(top, L"RichEdit"))
        ScaleContainer(control);
    for (const wchar_t* word : {L"Label", L"Edit", L"Text"}) {
        for (CControlUI* control : ControlsOfClassBelow(top, word)) {
            if (auto* label = dynamic_cast<CLabelUI*>(control))
                ScaleLabel(label);
            else
                ScaleControl(control);
        }
    }
    for (const wchar_t* word : {L"Button", L"Option", L"CheckBox"}) {
        for (CControlUI* control : ControlsOfClassBelow(top, word)) {
            if (auto* button = dynamic_cast<CButtonUI*>(control))
                ScaleButton(button);
            else
                ScaleControl(control);
        }
    }
}

bool BaseWindow::ScaleBeforeShow()
{
    CControlUI* root = m_manager.GetRootControl();
    if (!root)
        return false;
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    root->SetBounds(client, true);
    return ScaleControls();
}

bool BaseWindow::ScaleWindow()
{
    RECT rc = {};
    ::GetWindowRect(m_hWnd, &rc);
    // A child window is placed in its parent's client coordinates.
    HWND parent = (::GetWindowLongPtrW(m_hWnd, GWL_STYLE) & WS_CHILD) ? ::GetParent(m_hWnd) : nullptr;
    if (parent)
        ::MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rc), 2);
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    int nw = static_cast<int>(w * scale);
    int nh = static_cast<int>(h * scale);
    const int screenWidth = ::GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = ::GetSystemMetrics(SM_CYSCREEN);
    if (nw > screenWidth && w > 0) {
        nw = screenWidth;
        scale = static_cast<float>(screenWidth) / static_cast<float>(w);
        nh = static_cast<int>(h * scale);
    }
    if (nh > screenHeight && h > 0) {
        nh = screenHeight;
        scale = static_cast<float>(screenHeight) / static_cast<float>(h);
        nw = static_cast<int>(w * scale);
    }
    // The window keeps its centre.
    int left = static_cast<int>(rc.left - (nw - w) / 2.0f);
    int top = static_cast<int>(rc.top - (nh - h) / 2.0f);
    // A top-level window that grew past the edges of its monitor's work area is moved
    // back inside it, as far as its size allows.
    if (!parent) {
        MONITORINFO monitor = {};
        monitor.cbSize = sizeof(monitor);
        if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTONEAREST), &monitor)) {
            const RECT& work = monitor.rcWork;
            if (left + nw > work.right)
                left = work.right - nw;
            if (top + nh > work.bottom)
                top = work.bottom - nh;
            if (left < work.left)
                left = work.left;
            if (top < work.top)
                top = work.top;
        }
    }
    ::SetWindowPos(m_hWnd, nullptr, left, top, nw, nh, SWP_NOZORDER);
    return true;
}

void BaseWindow::ScaleControl(CControlUI* control)
{
    RECT rc = {};
    if (control->IsFloat()) {
        if (control->IsVisible()) {
            rc = control->GetRelativeBounds();
        } else {
            rc.left = control->GetX();
            rc.top = control->GetY();
            rc.right = rc.left + control->GetFixedWidth();
            rc.bottom = rc.top + control->GetFixedHeight();
        }
    } else {
        rc = control->GetPadding();
    }
    ScaleRect(rc, scale);
    int width = 0;
    int height = 0;
    if (control->IsFloat()) {
        control->SetBounds(rc, true);
        width = rc.right - rc.left;
        height = rc.bottom - rc.top;
    } else {
        control->SetPadding(rc);
        int laidOut = control->GetWidth();
        if (laidOut == 0)
            laidOut = control->GetFixedWidth();
        width = static_cast<int>(std::max(1.0f, laidOut * scale));
        laidOut = control->GetHeight();
        if (laidOut == 0)
            laidOut = control->GetFixedHeight();
        height = static_cast<int>(std::max(1.0f, laidOut * scale));
    }
    control->SetFixedWidth(width);
    control->SetFixedHeight(height);

    const LPCWSTR bkImage = control->GetBkImage();
    if (bkImage && *bkImage) {
        std::wstring rescaled = RescaleImageDescription(bkImage);
        if (!rescaled.empty())
            control->SetBkImage(rescaled.c_str());
    }
}

void BaseWindow::ScaleContainer(CControlUI* control)
{
    ScaleControl(control);
    auto* container = dynamic_cast<CContainerUI*>(control);
    if (!container)
        return;
    RECT inset = container->GetInset();
    ScaleRect(inset, scale);
    container->SetInset(inset);
    container->SetChildPadding(static_cast<int>(container->GetChildPadding() * scale));
}

void BaseWindow::ScaleLabel(CLabelUI* label)
{
    ScaleControl(label);
    RECT padding = label->GetTextPadding();
    ScaleRect(padding, scale);
    label->SetTextPadding(padding);
    label->SetFont(ScaleFont(label->GetFont()));
}

void BaseWindow::ScaleButton(CButtonUI* button)
{
    ScaleLabel(button);
    int count = 0;
    const ButtonImageFields::Entry* entries = ButtonImageFields::List(count);
    for (int i = 0; i < count; ++i) {
        const TUiImageDraw& draw = button->*(entries[i].field);
        if (draw.description.IsEmpty())
            continue;
        std::wstring rescaled = RescaleImageDescription(draw.description.GetData());
        if (!rescaled.empty())
            (button->*(entries[i].setter))(rescaled.c_str());
    }
    // Options and check boxes draw their selected state from images of their own.
    auto* option = dynamic_cast<COptionUI*>(button);
    if (!option)
        return;
    using Getter = LPCWSTR (COptionUI::*)() const;
    using Setter = void (COptionUI::*)(LPCWSTR);
    static const std::pair<Getter, Setter> optionImages[] = {
        {&COptionUI::GetSelectedImage, &COptionUI::SetSelectedImage},
        {&COptionUI::GetSelectedHotImage, &COptionUI::SetSelectedHotImage},
        {&COptionUI::GetOptionForeImage, &COptionUI::SetOptionForeImage},
    };
    for (const auto& image : optionImages) {
        const LPCWSTR description = (option->*image.first)();
        if (!description || !*description)
            continue;
        std::wstring rescaled = RescaleImageDescription(description);
        if (!rescaled.empty())
            (option->*image.second)(rescaled.c_str());
    }
}

// Font ids are size x 10 + style: 181 at 1.5 becomes 271, a copy of 181's face and
// style at size 27 in this window. The default font (-1) stays.
int BaseWindow::ScaleFont(int font)
{
    if (font < 0)
        return font;
    const int size = static_cast<int>((font / 10) * scale);
    const int scaled = size * 10 + font % 10;
    if (std::find(m_scaledFonts.begin(), m_scaledFonts.end(), scaled) != m_scaledFonts.end())
        return scaled;
    TUiFont* entry = m_manager.GetFontEntry(font);
    if (!entry)
        return font;
    const CUiString face = entry->faceName;
    const bool bold = entry->bold;
    const bool underline = entry->underline;
    const bool italic = entry->italic;
    if (!m_manager.CreateFontEntry(scaled, face.GetData(), size, bold, underline, italic, false))
        return font;
    m_scaledFonts.push_back(scaled);
    return scaled;
}

std::wstring BaseWindow::RescaleImageDescription(const std::wstring& description) const
{
    return RescaleImageDescription(description, scale);
}

std::wstring BaseWindow::RescaleImageDescription(const std::wstring& description, float scale)
{
    const size_t destAt = description.find(L"dest=");
    if (destAt == std::wstring::npos)
        return description;
    const float k = SnapScaleFactor(scale);

    std::wstring filePart;
    const size_t fileAt = description.find(L"file=");
    if (fileAt != std::wstring::npos) {
        std::wstring name;
        if (!ReadQuoted(description, fileAt + 6, name))
            return description;
        const size_t dot = name.rfind(L'.');
        const std::wstring stem = dot == std::wstring::npos ? name : name.substr(0, dot);
        const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot);
        filePart = L"file='" + stem + L"@" + std::to_wstring(static_cast<int>(k * 100)) + extension + L"'";
    }

    std::wstring sourcePart;
    const size_t sourceAt = description.find(L"source=");
    if (sourceAt != std::wstring::npos) {
        std::wstring value;
        int v[4] = {};
        if (!ReadQuoted(description, sourceAt + 8, value) || !ReadFour(value, v))
            return description;
        wchar_t buffer[96] = {};
        swprintf(buffer, 96, L" source='%d,%d,%d,%d'", static_cast<int>(v[0] * k + 0.5f),
                 static_cast<int>(v[1] * k + 0.5f), static_cast<int>(v[2] * k + 0.5f),
                 static_cast<int>(v[3] * k + 0.5f));
        sourcePart = buffer;
    }

    std::wstring value;
    int d[4] = {};
    if (!ReadQuoted(description, destAt + 6, value) || !ReadFour(value, d))
        return description;
    const int w = d[2] - d[0];
    const int h = d[3] - d[1];
    const int iw = static_cast<int>(w * k + 0.5f);
    const int ih = static_cast<int>(h * k + 0.5f);
    const int cw = static_cast<int>(w * scale + 0.5f);
    const int ch = static_cast<int>(h * scale + 0.5f);
    const int left = (cw - iw) / 2;
    const int top = (ch - ih) / 2;
    wchar_t buffer[96] = {};
    swprintf(buffer, 96, L" dest='%d,%d,%d,%d'", left, top, left + iw, top + ih);
    return filePart + sourcePart + buffer;
}
