#pragma once
// The welcome banner shown for six seconds when the meeting is entered, centred over
// the work panel. It closes and frees itself; the companion keeps a weak handle on it,
// to close it at the meeting's end. UI thread only.
#include <windows.h>

#include <string>

#include "windows/BaseWindow.h"
#include "windows/WindowRef.h"

namespace SkinUI {
class CLabelUI;
}  // namespace SkinUI

class MeetingWelcomeUI : public BaseWindow {
public:
    static constexpr UINT_PTR kCloseTimer = 2;
    static constexpr UINT kCloseAfterMs = 6000;

    // `target`: screen rectangle to centre over; `text`: UTF-8.
    MeetingWelcomeUI(RECT target, std::string text);
    ~MeetingWelcomeUI() override;

    LPCWSTR GetWndClassName() const override { return L"Velmora"; }
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    void OnFinalMessage(HWND hwnd) override;

    SkinUI::CLabelUI* GetWordLabel() const { return m_labWord; }
    WindowLifetime& Lifetime() { return m_lifetime; }

    // Top-left of a banner `width` wide over `target`: centred across, 160 below its top.
    static POINT PlaceOver(const RECT& target, int width);

private:
    RECT m_target = {};
    std::string m_text;
    SkinUI::CLabelUI* m_labWord = nullptr;
    WindowLifetime m_lifetime{this};
};
