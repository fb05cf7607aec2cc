#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui_harness/TestArchive.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/CWindowWnd.h"
#include "ui_framework/core/WindowImplBase.h"

namespace UiTest {

// A real skinned window (WindowImplBase) whose layout, source kind and
// resource id the test chooses. The layout is a layout name of the skin source
// or markup text ("<Window ...>"), which the folder kind builds as it stands.
// Records "windowinit" runs, notifications ("type:sender") and the final message.
class SkinWindow : public SkinUI::WindowImplBase {
public:
    explicit SkinWindow(std::wstring layout, SkinUI::SkinSourceKind kind = SkinUI::SkinSourceKind::Folder,
                        UINT resourceId = 130)
        : m_layout(std::move(layout)), m_kind(kind), m_resourceId(resourceId) {}

    LPCWSTR GetWndClassName() const override { return L"UiTestSkinWindow"; }
    CUiString GetSkinDirectory() override { return CUiString(L"testskin\\"); }
    CUiString GetLayoutFileName() override { return CUiString(m_layout.c_str()); }
    SkinUI::SkinSourceKind GetSkinSourceKind() override { return m_kind; }
    CUiResId GetSkinResourceId() override { return CUiResId(m_resourceId); }
    void InitWindow() override { ++initCount; }
    void Notify(SkinUI::tagTNotifyUI& msg) override
    {
        notifications.push_back(std::wstring(msg.sType.GetData()) + L":" +
                                (msg.pSender ? msg.pSender->GetName().GetData() : L""));
        WindowImplBase::Notify(msg);
    }
    void OnFinalMessage(HWND hwnd) override
    {
        WindowImplBase::OnFinalMessage(hwnd);
        finalMessageSeen = true;
    }

    // A visible pop-up at (100, 100) of the given size, owned by `owner`.
    HWND Create(int width = 420, int height = 300, HWND owner = nullptr)
    {
        return CreateNativeWindow(owner, L"skin test", WS_POPUP | WS_VISIBLE, 0, 100, 100, width, height);
    }
    // True once the window has been laid out and painted (its buffer exists
    // and no paint is running).
    bool Painted() { return m_manager.GetOffscreenBitmap() != nullptr && !m_manager.IsInPaint(); }

    int initCount = 0;
    bool finalMessageSeen = false;
    std::vector<std::wstring> notifications;

private:
    std::wstring m_layout;
    SkinUI::SkinSourceKind m_kind;
    UINT m_resourceId;
};

// A SkinWindow that owns itself as the program's windows do: made with new, it
// deletes itself (its manager and control tree with it) once its window is gone.
// `onNotify` hears every notification after the window has recorded it (a
// handler that destroys the window, say); `*gone` turns true at the end.
class SelfDeletingSkinWindow : public SkinWindow {
public:
    explicit SelfDeletingSkinWindow(std::wstring layout, bool* gone = nullptr)
        : SkinWindow(std::move(layout)), m_gone(gone)
    {
    }
    void Notify(SkinUI::tagTNotifyUI& msg) override
    {
        SkinWindow::Notify(msg);
        // A copy: the handler may delete this object, the stored one with it.
        if (auto handler = onNotify)
            handler(msg);
    }
    void OnFinalMessage(HWND hwnd) override
    {
        SkinWindow::OnFinalMessage(hwnd);
        if (m_gone)
            *m_gone = true;
        delete this;
    }
    SkinUI::CSkinManager& Manager() { return m_manager; }

    std::function<void(SkinUI::tagTNotifyUI&)> onNotify;

private:
    bool* m_gone;
};

// A plain native window that fills itself with one colour, also when asked
// to print: a native child of a skinned window, or a pop-up when it has an owner.
class SolidWindow : public SkinUI::CWindowWnd {
public:
    explicit SolidWindow(COLORREF colour) : m_colour(colour) {}
    LPCWSTR GetWndClassName() const override { return L"UiTestSolidWindow"; }
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT || message == WM_PRINTCLIENT) {
            PAINTSTRUCT ps = {};
            HDC hdc = message == WM_PAINT ? ::BeginPaint(m_hWnd, &ps) : reinterpret_cast<HDC>(wParam);
            RECT rc = {};
            ::GetClientRect(m_hWnd, &rc);
            HBRUSH brush = ::CreateSolidBrush(m_colour);
            ::FillRect(hdc, &rc, brush);
            ::DeleteObject(brush);
            if (message == WM_PAINT)
                ::EndPaint(m_hWnd, &ps);
            return 0;
        }
        if (message == WM_ERASEBKGND)
            return 1;
        return CWindowWnd::ProcessMessage(message, wParam, lParam);
    }

private:
    COLORREF m_colour;
};

// Makes a generated archive the process's skin source while it lives:
// skinned windows (folder kind) and hosts built meanwhile read their layouts
// and images from it. The shared resources are released at the end.
class ScopedSkinArchive {
public:
    explicit ScopedSkinArchive(const TestArchive& archive);
    ~ScopedSkinArchive();
    ScopedSkinArchive(const ScopedSkinArchive&) = delete;
    ScopedSkinArchive& operator=(const ScopedSkinArchive&) = delete;

private:
    std::vector<uint8_t> m_bytes;
};

}  // namespace UiTest
