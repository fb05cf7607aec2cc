#pragma once
#include "ui_framework/controls/CLabelUI.h"

namespace SkinUI {

class CDateTimeWnd;

// A date shown as "YYYY-MM-DD" text and edited in the system's date picker
// ("DateTime"): focusing or clicking the control opens a "SysDateTimePick32"
// child window over it (CDateTimeWnd); when the picker loses the focus the
// picked date becomes the text. Delete or Backspace in the picker clear the
// text, Escape keeps it. Sends no notification. UI thread only.
class CDateTimeUI : public CLabelUI {
public:
    // What the picker's closing does to the text.
    enum UpdateState {
        KeepText = 0,     // the picker is open: its date is taken when it loses the focus
        WriteDate = 1,
        ClearText = 2,
        Cancelled = 3,
    };

    CDateTimeUI();
    ~CDateTimeUI() override;

    LPCWSTR GetClassTag() const override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    UINT GetBehaviourFlags() const override;
    HWND GetNativeHwnd() override;
    void SetBounds(RECT rc, bool redraw = true) override;
    void MoveBy(int dx, int dy, bool redraw = true) override;
    void HandleEvent(TUiEvent& event) override;

    const SYSTEMTIME& GetDate() const { return m_date; }
    // Stores the date and shows it as the text.
    void SetDate(const SYSTEMTIME& date);
    // State WriteDate: the date as text; ClearText: no text; others: unchanged.
    void UpdateText();
    int GetUpdateState() const { return m_updateState; }
    void SetUpdateState(int state) { m_updateState = state; }
    // Where the picker goes: the control clipped by every ancestor's client
    // area; empty when an ancestor is hidden or nothing is left.
    RECT GetPickerRect() const;

private:
    friend class CDateTimeWnd;

    // Opens the picker, or initialises an open one again, and shows it with
    // the focus.
    void OpenPicker();
    // Places an open picker over the control or hides it.
    void PlacePicker();

    SYSTEMTIME m_date = {};
    int m_updateState = KeepText;
    CDateTimeWnd* m_picker = nullptr;
};

}  // namespace SkinUI
