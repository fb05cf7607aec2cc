#pragma once
#include <string>

#include "services/AgendaInfo.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/INotifyUI.h"

namespace SkinUI {
class CButtonUI;
class CContainerUI;
class CControlUI;
class CLabelUI;
}  // namespace SkinUI

// One period card of the phone lesson window: agenda title, date, the period's name,
// room and time, the meeting number and password (or a contact hint), "join" and
// "detail" buttons tagged with the card's index, and one lesson row per lesson. Built
// from "skin/login_phone_period_item_ui.xml" when it joins the built window; sized to
// its lessons at "windowinit". Owned by the window's card list. UI thread only.
class LoginPhonePeriodUI : public SkinUI::CContainerUI, public SkinUI::INotifyUI {
public:
    static constexpr const wchar_t* kLayout = L"skin/login_phone_period_item_ui.xml";
    static constexpr const wchar_t* kCardClass = L"LoginPhonePeriod";
    // Characters of a title kept before "..." is put on.
    static constexpr size_t kTitleChars = 12;

    LoginPhonePeriodUI(AgendaPeriodInfo period, int index);
    ~LoginPhonePeriodUI() override;

    void DoInit() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    virtual LPCWSTR GetCardClass() const;

    void AddLesson(AgendaLessonInfo lesson);
    // Digits only, at most 11, grouped 3-4-4 (eleven digits) or 3-3-4.
    static std::wstring FormatMeetingNumber(const std::string& number);
    // The text when it has at most `limit` characters, else its first `limit`
    // characters and "...". A character written as a surrogate pair counts as one and
    // is never split.
    static std::wstring CutTitle(const std::wstring& text, size_t limit = kTitleChars);
    int GetLessonCount() const;
    // The period begins on the local date of now.
    bool IsToday() const;
    // Sets the card's height to its lessons (run once the window's scaling is done).
    void FitHeight();

    const AgendaPeriodInfo& GetPeriod() const { return period; }
    int GetIndex() const { return index; }
    // The card's own lesson box (each lesson row has a box of that name too).
    SkinUI::CContainerUI* GetLessonBox() const { return boxLesson; }

private:
    SkinUI::CControlUI* Find(const wchar_t* name);

    SkinUI::CLabelUI* labAgendaTitle = nullptr;
    SkinUI::CLabelUI* labAgendaDate = nullptr;
    SkinUI::CLabelUI* labPeriodName = nullptr;
    SkinUI::CLabelUI* labMeetingNumber = nullptr;
    SkinUI::CLabelUI* labMeetingPsw = nullptr;
    SkinUI::CButtonUI* btnJoinPeriod = nullptr;
    SkinUI::CButtonUI* btnDetailPeriod = nullptr;
    SkinUI::CContainerUI* boxMeetingPeriod = nullptr;
    SkinUI::CContainerUI* boxLesson = nullptr;
    SkinUI::CControlUI* modLessonItem = nullptr;
    SkinUI::CContainerUI* modThis = nullptr;
    SkinUI::CControlUI* boxMeetingInfo = nullptr;
    SkinUI::CControlUI* boxMeetingPsw = nullptr;
    SkinUI::CControlUI* boxNoMeetingPsw = nullptr;
    AgendaPeriodInfo period;
    int index = 0;
    bool registered = false;
    bool sized = false;
};
