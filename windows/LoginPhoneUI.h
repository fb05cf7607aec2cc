#pragma once
#include <windows.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "services/AgendaInfo.h"
#include "ui_framework/core/CDelegateChain.h"
#include "windows/BaseWindow.h"

namespace SkinUI {
class CButtonUI;
class CCheckBoxUI;
class CControlUI;
class CEditUI;
class CLabelUI;
class COptionUI;
class CVerticalLayoutUI;
}  // namespace SkinUI
class DetailDialog;
class EditComboxUI;
class GifLoadingUI;
class LoginPhonePeriodUI;
class LoginUI;

// The window of a user signed in by phone, shown instead of the login window: log-out,
// the user's initial, minimise and close in the title bar; a row for joining any
// meeting by number and name with the three join switches; and the user's agenda as
// period cards, filtered to today's when there are lessons today. Joins go through the
// login window's start-up sequence. Made and owned by the login window (it never
// deletes itself); windowEvent fires when its native window is gone. UI thread only.
class LoginPhoneUI : public BaseWindow {
public:
    // Fired with a null argument from OnFinalMessage.
    CDelegateChain windowEvent;

    explicit LoginPhoneUI(LoginUI* owner);
    ~LoginPhoneUI() override;

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    LRESULT ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled) override;
    LRESULT HandleDefaultKey(WPARAM key) override;

    void setLoadStatus(bool loading);
    LoginPhonePeriodUI* AddPeriod(AgendaPeriodInfo period, int index);
    void joinMeeting(const std::string& number, const std::string& name, const std::string& password);
    void colorfulEdit(SkinUI::CControlUI* edit);
    void inputMeetingNumber(std::wstring text, SkinUI::CControlUI* edit);
    std::wstring takeNumberID(std::wstring text, SkinUI::CControlUI* edit);
    // The history drop-down's choice: the data is the chosen number (std::wstring*).
    bool OnSelectedHistory(void* data);
    // Fixes a caption label's width to the pixel width of its language text; a label
    // whose text names no known language text keeps its layout width.
    void FitLabelWidth(SkinUI::CLabelUI* label);

    // Where a period's programme page may be opened from: an address relative to the
    // back end's base is put behind it; an absolute one is taken over https, and over
    // http only to the back end's current origin or to this machine. False (and url
    // empty) for anything else.
    static bool CheckPageAddress(const std::string& address, std::string* url);

    // True once OnFinalMessage has run to its end: the object may then be deleted.
    bool IsFinished() const { return finished; }
    int GetTodayLessonCount() const { return todayLessonCount; }
    int GetTotalLessonCount() const { return totalLessonCount; }
    const std::wstring& GetDefaultName() const { return defaultName; }
    const std::vector<AgendaPeriodInfo>& GetPeriods() const { return periods; }
    std::wstring EnteredText(SkinUI::CControlUI* edit) const;
    GifLoadingUI* GetLoadingWindow() const { return loadingWnd; }
    // The history drop-down under the number edit (made at the first "windowinit").
    EditComboxUI* GetHistoryCombo() const { return historyCombo; }
    // The last programme page's web dialog (null when none was opened); it is
    // closed when this window ends.
    DetailDialog* GetDetailDialog() const { return detailDialog.get(); }

protected:
    void OnFinalMessage(HWND hwnd) override;
    void OnCloseDropped() override;

private:
    // A press of the left button on this window closes the history, except the press on
    // the arrow, whose own click does it.
    void CloseHistoryOnPress(UINT message, LPARAM lParam);
    void OnWindowInit();
    void OnClick(SkinUI::CControlUI* sender);
    void JoinPeriod(SkinUI::CControlUI* button);
    void OpenProgramme(SkinUI::CControlUI* button);
    void ManualJoin();
    void ShowCards(bool todayOnly);
    void SetTabCount(SkinUI::COptionUI* option, int count);
    const AgendaPeriodInfo* PeriodOf(SkinUI::CControlUI* button) const;
    void ShowBox(const wchar_t* textKey);
    void MakeHistoryCombo();
    void ShowHistoryCombo(bool show);
    // Closes an open drop-down and puts the arrow back (a join starts).
    void CloseHistoryCombo();

    LoginUI* owner = nullptr;
    SkinUI::CCheckBoxUI* checkMeetingVbg = nullptr;
    SkinUI::CCheckBoxUI* checkCloseAudio = nullptr;
    SkinUI::CCheckBoxUI* checkCloseCamara = nullptr;
    SkinUI::CCheckBoxUI* editArrow = nullptr;
    SkinUI::CEditUI* editMeetingNumber = nullptr;
    SkinUI::CEditUI* editDisName = nullptr;
    SkinUI::CButtonUI* btnLogout = nullptr;
    SkinUI::CButtonUI* btnJoin = nullptr;
    SkinUI::CButtonUI* btnHead = nullptr;
    SkinUI::CButtonUI* btnClose = nullptr;
    SkinUI::CButtonUI* btnMin = nullptr;
    SkinUI::CVerticalLayoutUI* boxAgenda = nullptr;
    SkinUI::CVerticalLayoutUI* boxPeriod = nullptr;
    SkinUI::CVerticalLayoutUI* boxNoPeriod = nullptr;
    SkinUI::COptionUI* optToday = nullptr;
    SkinUI::COptionUI* optTotal = nullptr;
    GifLoadingUI* loadingWnd = nullptr;
    EditComboxUI* historyCombo = nullptr;
    std::unique_ptr<DetailDialog> detailDialog;
    SkinUI::CLabelUI* labelVbg = nullptr;
    SkinUI::CLabelUI* labelAudio = nullptr;
    SkinUI::CLabelUI* labelVideo = nullptr;
    std::map<SkinUI::CControlUI*, std::wstring> editTexts;
    std::vector<AgendaPeriodInfo> periods;
    std::wstring defaultName;
    int todayLessonCount = 0;
    int totalLessonCount = 0;
    bool finished = false;
};
