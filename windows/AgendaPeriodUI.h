#pragma once
#include <windows.h>

#include "services/AgendaInfo.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/INotifyUI.h"

namespace SkinUI {
class CButtonUI;
class CContainerUI;
class CLabelUI;
}  // namespace SkinUI
class AgendaUI;

// One period card of the agenda window, in two looks: plain (time and a title of at
// most 30 bytes in three lines) and selected (a title of at most 120 bytes in two lines,
// date and time, room). A transparent button (btn_ttbk, with the card's tag) lies over
// it for the window. Built from "skin/agenda_period_ui.xml" when it joins the window;
// titles are wrapped once, at "windowinit". It takes no input at all. Owned by its
// holder in the period strip. UI thread only.
class AgendaPeriodUI : public SkinUI::CContainerUI, public SkinUI::INotifyUI {
public:
    static constexpr const wchar_t* kLayout = L"skin/agenda_period_ui.xml";
    static constexpr const wchar_t* kClassWord = L"Lesson";

    AgendaPeriodUI(AgendaUI* owner, AgendaPeriodInfo period, float scale, int tag);
    ~AgendaPeriodUI() override;

    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetEnabled(bool enabled = true) override;
    void DoInit() override;
    void HandleEvent(SkinUI::TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    virtual LPCWSTR GetClassWord() const;
    void Notify(SkinUI::tagTNotifyUI& msg) override;

    void SelectedPeriod(bool selected);

    const AgendaPeriodInfo& GetPeriod() const { return period; }
    int GetCardTag() const { return tag; }
    SkinUI::CContainerUI* GetPlainTitleBox() const { return vboxPeriodTitle; }
    SkinUI::CContainerUI* GetSelectedTitleBox() const { return vboxPeriodSelTitle; }

private:
    void WrapTitles();

    SkinUI::CLabelUI* labPeriodTime = nullptr;
    SkinUI::CButtonUI* btnTtbk = nullptr;
    SkinUI::CLabelUI* labPeriodTitle = nullptr;
    SkinUI::CContainerUI* vboxPeriodTitle = nullptr;
    SkinUI::CContainerUI* boxTtbk = nullptr;
    SkinUI::CLabelUI* labPeriodSelTime = nullptr;
    SkinUI::CLabelUI* labPeriodSelTitle = nullptr;
    SkinUI::CLabelUI* labRoomName = nullptr;
    SkinUI::CContainerUI* vboxPeriodSelTitle = nullptr;
    SkinUI::CContainerUI* boxSelttbk = nullptr;
    int tag = 0;
    AgendaPeriodInfo period;
    AgendaUI* owner = nullptr;  // not owned
    int selWidth = 0;
    int plainWidth = 0;
    float scale = 1.0f;
    bool registered = false;
    bool wrapped = false;
};
