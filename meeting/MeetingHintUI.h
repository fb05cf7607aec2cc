#pragma once
// The page's timed notice at the bottom right of the screen (above the task bar):
// a title and a text broken into lines to the box's width. Closes itself after the
// given seconds or at its button; frees itself when its native window is gone. UI
// thread only.
#include <windows.h>

#include <string>
#include <vector>

#include "windows/BaseWindow.h"
#include "windows/WindowRef.h"

namespace SkinUI {
class CButtonUI;
class CContainerUI;
class CLabelUI;
}  // namespace SkinUI

class MeetingHintUI : public BaseWindow {
public:
    static constexpr UINT_PTR kCloseTimer = 1;

    MeetingHintUI();
    ~MeetingHintUI() override;

    LPCWSTR GetWndClassName() const override { return L"Velmora"; }
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND hwnd) override;

    // Texts in UTF-8; `seconds` 0 = no timer (stays until its button). Called after the
    // native window exists and before its first paint.
    void SetContent(const std::string& title, const std::string& content, int seconds);
    void SetPosition(const std::string& position) { m_position = position; }
    const std::string& GetPosition() const { return m_position; }
    bool HasCloseTimer() const { return m_timerOn; }
    // The labels made for the content's lines.
    const std::vector<SkinUI::CLabelUI*>& GetLines() const { return m_lines; }
    SkinUI::CButtonUI* GetCloseButton() const { return m_btnClose; }
    WindowLifetime& Lifetime() { return m_lifetime; }

    // Where a window of this size stands: bottom right, clear of a task bar on the right
    // or at the bottom (`taskbar` null: no task bar).
    static POINT PlaceOnScreen(int width, int height, int screenWidth, int screenHeight, const RECT* taskbar);
    // The text broken into lines no wider than `maxWidth` (each but the last ends in
    // "\n"): Chinese between any two characters, words of spaced scripts after a space
    // (a word longer than a line is broken where it must). Every line holds at least one
    // character, so a width narrower than one character still ends. `lineHeight` gets
    // the font's line height.
    static std::vector<std::wstring> WrapTextToWidth(HDC dc, HFONT font, const std::string& utf8Text, int maxWidth,
                                                     int* lineHeight);

private:
    void LayOut();

    SkinUI::CLabelUI* m_labTitle = nullptr;
    SkinUI::CLabelUI* m_labText = nullptr;
    SkinUI::CContainerUI* m_boxContent = nullptr;
    SkinUI::CContainerUI* m_boxFrame = nullptr;
    SkinUI::CButtonUI* m_btnClose = nullptr;
    std::string m_content;
    std::string m_position;
    std::vector<SkinUI::CLabelUI*> m_lines;
    bool m_timerOn = false;
    WindowLifetime m_lifetime{this};
};
