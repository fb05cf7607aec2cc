#pragma once
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "ui_framework/core/WindowImplBase.h"

namespace uitest {

// Pumps the thread's messages the way the program's loops do (pre-translation
// first) until `done` holds or `timeoutMs` passes. Returns `done()`.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 5000);
// Pumps until nothing is left in the queue (paints and timers included once).
void PumpPending();

// The folder of the test executable, with a trailing backslash.
std::wstring ModuleFolder();

// Reads the 32-bit pixels of a bitmap (top-down rows, B G R A).
struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<DWORD> data;  // 0xAARRGGBB
    DWORD At(int x, int y) const { return data[static_cast<size_t>(y) * width + x]; }
};
Pixels ReadBitmap(HBITMAP bitmap);
// What the window shows: its client area printed with WM_PRINTCLIENT.
Pixels PrintClient(HWND hwnd);
// What the window's DC holds (its client area as drawn on screen).
Pixels CaptureWindow(HWND hwnd);
// Colour without alpha, and a tolerant comparison of two colours.
inline DWORD Rgb(DWORD argb) { return argb & 0x00FFFFFF; }
bool Near(DWORD a, DWORD b, int tolerance = 8);
// Saves pixels as a 32-bit BMP (written next to a failing comparison).
void SaveBmp(const Pixels& pixels, const std::wstring& path);

// A skinned window whose layout, source kind and resource id the test chooses.
class SkinWindow : public SkinUI::WindowImplBase {
public:
    SkinWindow(std::wstring layout, SkinUI::SkinSourceKind kind, UINT resourceId = 130)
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

    HWND Create(int width = 420, int height = 300)
    {
        return CreateNativeWindow(nullptr, L"skin test", WS_POPUP | WS_VISIBLE, 0, 100, 100, width, height);
    }

    int initCount = 0;
    bool finalMessageSeen = false;
    std::vector<std::wstring> notifications;

private:
    std::wstring m_layout;
    SkinUI::SkinSourceKind m_kind;
    UINT m_resourceId;
};

}  // namespace uitest
