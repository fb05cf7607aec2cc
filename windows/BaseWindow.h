#pragma once
#include <windows.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui_framework/core/WindowImplBase.h"
#include "windows/CWndShadow.h"

namespace SkinUI {
class CControlUI;
class CLabelUI;
class CButtonUI;
}  // namespace SkinUI

// The base of every top-level window of the program: the layout comes from the skin
// archive in the executable (resource "ZIPRES" 130); "windowinit" scales the window
// and its controls by the screen's factor; "%[key]" texts become language
// placeholders; presses on plain areas inside the caption band drag the window; an
// optional drop shadow; Escape presses the window's Cancel, if it has one, and does
// nothing otherwise. UI thread only.
class BaseWindow : public SkinUI::WindowImplBase {
public:
    BaseWindow();
    ~BaseWindow() override;

    // Called by derived constructors before the native window exists.
    void SetShadow(bool hasShadow, bool shadowShown);
    // Shows (size 10) or hides (size 0) the shadow of a window that has one.
    void ShowShadow(bool show);

    // Scales the window and its control tree (once, on "windowinit").
    bool ScaleControls();
    // Scales a window that is not shown yet (once, in place of the scaling on
    // "windowinit"): its controls are laid out at the skin's size first, as they are
    // when a shown window is scaled, so that the window is then laid out and painted
    // once, at its final size.
    bool ScaleBeforeShow();
    // Scales a control made after the window was scaled (and the controls below it)
    // as the window's own were scaled; false before the window has its scale.
    bool ScaleAddedControl(SkinUI::CControlUI* top);
    bool ScaleWindow();
    static void ScaleRect(RECT& rc, float factor);
    // The description rewritten for the image variant of this window's scale.
    std::wstring RescaleImageDescription(const std::wstring& description) const;
    // The same for any scale: "file='res/a.png' dest='0,0,18,18'" at 1.5 gives
    // "file='res/a@150.png' dest='0,0,27,27'"; every other key is dropped. Kept
    // unchanged without "dest=", or when a rectangle has fewer than four numbers.
    static std::wstring RescaleImageDescription(const std::wstring& description, float scale);
    // Every control below the root whose class tag is exactly `classWord`.
    std::vector<SkinUI::CControlUI*> FindControlsOfClass(LPCWSTR classWord);

    // Every "%[key]" text becomes its language placeholder, except in an edit the
    // user has typed into: what the user typed is theirs, whatever it looks like.
    void TranslateControls();
    void TranslateText(SkinUI::CControlUI* control);

    // Plain layouts, texts and labels move the window when pressed in the caption band.
    static bool IsDragSurface(SkinUI::CControlUI* control);

    float GetScale() const { return scale; }
    CWndShadow& GetShadow() { return shadow; }
    bool HasShadow() const { return hasShadow; }

    // Tests only: the screen factor that windows with no scale of their own take
    // (0 = measure the screen). Under Wine at 96 DPI the measured factor is the 0.75 floor.
    static void SetScreenScaleForTesting(float factor);

    CUiString GetSkinDirectory() override;
    SkinUI::SkinSourceKind GetSkinSourceKind() override;
    CUiString GetSkinZipName() override;
    CUiResId GetSkinResourceId() override;
    LRESULT HandleDefaultKey(WPARAM key) override;
    LRESULT OnWmNcActivate(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnWmNcCalcSize(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnWmNcPaint(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnWmNcHitTest(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT OnWmCreate(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    // A close asked for while a box this window owns runs modally (or, for a window whose
    // close waits for every box, any box of the program) ends the box as its Cancel
    // would, then closes the window once the box's loop has ended.
    LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    // Runs the window modally (RunModal) as a box of the program: while it runs, a close
    // of a window whose close waits for every box ends it first.
    UINT RunAsBox();

protected:
    LRESULT PassToNative(UINT message, WPARAM wParam, LPARAM lParam);
    // True for a press of the left button on this window, in the client area or on the
    // frame, with the control under it in `pressed` (null on the frame or a plain area).
    bool IsLeftPress(UINT message, LPARAM lParam, SkinUI::CControlUI*& pressed);
    // For InitWindow of a window whose first tab stop is a button that acts: the window
    // opens with no control holding the keyboard.
    void OpenWithoutFocus();
    // The control that Escape presses (the window's Cancel: a box's Cancel button, a
    // dialog's close button), a control of this window's tree; null: Escape does nothing.
    void SetEscapeControl(SkinUI::CControlUI* control);
    // The close of this window waits for every box of the program that runs, not only
    // for the boxes this window owns: for a window whose object holds (or takes with it)
    // the handlers that wait on other windows' boxes. Before the window is made.
    void CloseWaitsForEveryBox();
    // A close that a running box held back was dropped: the box outlived every round.
    virtual void OnCloseDropped();

    CWndShadow shadow;
    bool hasShadow = false;
    bool shadowShown = false;
    // The window's factor; 0 = the screen's, taken at the first scaling.
    float scale = 0.0f;

private:
    // `top` and every control below it whose class tag is exactly `classWord`.
    std::vector<SkinUI::CControlUI*> ControlsOfClassBelow(SkinUI::CControlUI* top, LPCWSTR classWord);
    void ScaleTree(SkinUI::CControlUI* top);
    void ScaleControl(SkinUI::CControlUI* control);
    void ScaleContainer(SkinUI::CControlUI* control);
    void ScaleLabel(SkinUI::CLabelUI* label);
    void ScaleButton(SkinUI::CButtonUI* button);
    int ScaleFont(int font);
    // The key numbers of the language folder's txt_id.json, read once per load of
    // the window (translation runs on every non-client paint).
    const std::map<std::string, int>& TextIds();

    SkinUI::CControlUI* escapeControl = nullptr;  // in the control tree, not owned
    std::map<std::string, int> m_textIds;
    bool m_textIdsLoaded = false;
    std::vector<int> m_scaledFonts;

    // Hears the window's notifications beside the window itself: an edit that
    // reports "textchanged" holds what the user typed from then on.
    class TypingWatch : public SkinUI::INotifyUI {
    public:
        explicit TypingWatch(std::set<SkinUI::CControlUI*>& typed) : m_typed(typed) {}
        void Notify(SkinUI::tagTNotifyUI& msg) override;

    private:
        std::set<SkinUI::CControlUI*>& m_typed;
    };
    std::set<SkinUI::CControlUI*> m_typedEdits;
    TypingWatch m_typingWatch{m_typedEdits};
    // The box a close of this window has ended (OnWmClose), and how often the close has
    // come back since while that box still ran.
    HWND boxEndedForClose = nullptr;
    int closeRoundsForBox = 0;
    bool closeWaitsForEveryBox = false;
};
