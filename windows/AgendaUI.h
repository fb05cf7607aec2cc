#pragma once
#include <windows.h>

#include <ctime>
#include <string>
#include <vector>

#include "services/AgendaInfo.h"
#include "windows/BaseWindow.h"

namespace SkinUI {
class CButtonUI;
class CContainerUI;
class CControlUI;
}  // namespace SkinUI
class AgendaLessonUI;
class AgendaPeriodUI;

// The agenda selector: the speaker picks the lesson they are about to give. Three tiers:
// date buttons paged seven at a time, the chosen date's period cards, and the chosen
// period's lesson cards three to a row. "next" sends WM_RESET_COUNTDOWN_TIME (to the
// countdown window Run is given, else the owner) with the lesson's length in seconds (or
// -1 for a lesson without times) and stores the lesson's id in the room service;
// "close" and "skip" send -1. Built from a copy of the
// room service's AgendaInfo. Runs modally on the UI thread over its owner (the meeting
// window), which is disabled meanwhile; the caller owns the object (Run keeps one for
// the length of the call). UI thread only.
class AgendaUI : public BaseWindow {
public:
    // (owner window, unused text: callers pass an empty one)
    AgendaUI(HWND owner, const std::string& text);
    ~AgendaUI() override;

    // Creates the window over `owner`, centres it and runs it modally until it is gone;
    // the owner is disabled meanwhile. Returns the close code (1 after one of the three
    // buttons). UI thread only: callers on a worker hop to the UI thread first.
    // scale: the window's factor; 0 takes the screen's. countdownWindow: the window
    // that receives WM_RESET_COUNTDOWN_TIME (null: the owner).
    static int Run(HWND owner, float scale = 0.0f, HWND countdownWindow = nullptr);

    LPCWSTR GetWndClassName() const override;
    CUiString GetLayoutFileName() override;
    void OnFinalMessage(HWND hwnd) override;
    void InitWindow() override;
    void Notify(SkinUI::tagTNotifyUI& msg) override;

    SkinUI::CButtonUI* AddDate(struct tm date, int key);
    AgendaPeriodUI* AddPeriod(AgendaPeriodInfo period, int tag);
    AgendaLessonUI* AddLesson(AgendaLessonInfo lesson, int tag);
    void ShowDatePage(int page);
    void SwitchDate(SkinUI::CButtonUI* button);
    void SwitchPeriod(AgendaPeriodUI* card, bool syncDate);
    void SwitchLesson(AgendaLessonUI* card);

    // Tags: a date button carries its date key (630 for 30 June); a period card, its
    // holder and its btn_ttbk carry the period's index in box_period; a lesson card and
    // its btn_lsbk carry j, the lesson's place among its period's listed lessons (column
    // j % 3 of row j / 3); a lesson row carries its period's index. The window keeps the
    // relations (card to period, row to period) itself and never decodes one field from
    // another, so any number of periods and lessons stays apart.
    // AddLesson adds to the period added last.

    // Read by tests and the cards.
    HWND GetOwnerHwnd() const { return ownerHwnd; }
    int GetDatePage() const { return datePage; }
    SkinUI::CButtonUI* GetCurrentDate() const { return currentDate; }
    AgendaPeriodUI* GetCurrentPeriod() const { return currentPeriod; }
    AgendaLessonUI* GetCurrentLesson() const { return currentLesson; }
    const std::vector<AgendaPeriodUI*>& GetPeriodCards() const { return periodCards; }
    const std::vector<AgendaLessonUI*>& GetLessonCards() const { return lessonCards; }
    std::vector<SkinUI::CButtonUI*> GetDateButtons() const;

private:
    void SendCountdown(int seconds);
    // The holder (box_period's child) of a period card, or null.
    SkinUI::CContainerUI* HolderOf(AgendaPeriodUI* card) const;
    static int DateKeyOf(AgendaPeriodUI* card);
    DWORD DateMarkColour(bool selected) const;
    AgendaPeriodUI* PeriodOf(AgendaLessonUI* card) const;
    void OnWindowInit();
    void OnClick(SkinUI::CControlUI* sender);

    HWND ownerHwnd = nullptr;
    HWND countdownHwnd = nullptr;
    SkinUI::CButtonUI* btnClose = nullptr;
    SkinUI::CButtonUI* btnSkip = nullptr;
    SkinUI::CButtonUI* btnNext = nullptr;
    SkinUI::CButtonUI* btnPageUp = nullptr;
    SkinUI::CButtonUI* btnPageDown = nullptr;
    SkinUI::CButtonUI* modDateItem = nullptr;
    SkinUI::CContainerUI* boxDate = nullptr;
    SkinUI::CContainerUI* boxLesson = nullptr;
    SkinUI::CContainerUI* modLessonLine = nullptr;
    SkinUI::CControlUI* modLessonItem = nullptr;
    SkinUI::CContainerUI* boxPeriod = nullptr;
    SkinUI::CControlUI* modPeriodItem = nullptr;
    SkinUI::CControlUI* modPeriodSelItem = nullptr;

    SkinUI::CButtonUI* currentDate = nullptr;
    AgendaPeriodUI* currentPeriod = nullptr;
    AgendaLessonUI* currentLesson = nullptr;
    AgendaPeriodUI* initialPeriod = nullptr;
    AgendaLessonUI* initialLesson = nullptr;
    int selHolderWidth = 0;
    int holderWidth = 0;
    int holderHeight = 0;
    bool built = false;
    int datePage = 0;
    // Not owned: the control tree owns the cards.
    std::vector<AgendaPeriodUI*> periodCards;
    std::vector<AgendaLessonUI*> lessonCards;
    std::vector<AgendaPeriodUI*> lessonPeriods;  // the period of each lesson card
    // Lesson rows in box_lesson, each with the period it belongs to.
    std::vector<std::pair<SkinUI::CContainerUI*, AgendaPeriodUI*>> lessonRows;
};
