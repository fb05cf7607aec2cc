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

// One lesson card of the agenda window: its time, its title broken into lines and its
// speakers, with a transparent button (btn_lsbk, carrying the card's tag) over it that
// the window handles. Built from "skin/agenda_lesson_ui.xml" when it joins the window;
// the title is wrapped once, at "windowinit". Only the mouse wheel goes on (to the
// lesson list); the card itself reacts to nothing else. Owned by its lesson row.
// UI thread only.
class AgendaLessonUI : public SkinUI::CContainerUI, public SkinUI::INotifyUI {
public:
    static constexpr const wchar_t* kLayout = L"skin/agenda_lesson_ui.xml";
    static constexpr const wchar_t* kClassWord = L"Lesson";

    AgendaLessonUI(AgendaUI* owner, AgendaLessonInfo lesson, int tag);
    ~AgendaLessonUI() override;

    LPVOID QueryInterfaceByName(LPCWSTR name) override;
    void SetEnabled(bool enabled = true) override;
    void DoInit() override;
    void HandleEvent(SkinUI::TUiEvent& event) override;
    void ApplyAttribute(LPCWSTR name, LPCWSTR value) override;
    virtual LPCWSTR GetClassWord() const;
    void Notify(SkinUI::tagTNotifyUI& msg) override;

    void SetSelected(bool selected);
    // Seconds from start to end (0 for a lesson without times); the record stays as it is.
    int GetDuration() const;
    std::string GetLessonId() const;

    const AgendaLessonInfo& GetLesson() const { return lesson; }
    int GetCardTag() const { return tag; }
    bool IsSelected() const { return selected; }
    SkinUI::CContainerUI* GetTitleBox() const { return boxLessonTitle; }

private:
    void WrapTitle();

    SkinUI::CButtonUI* btnLsbk = nullptr;
    // btn_lsbk's focus marks in the plain and the chosen look.
    DWORD plainMark = 0;
    DWORD selectedMark = 0;
    SkinUI::CLabelUI* labTime = nullptr;
    SkinUI::CLabelUI* labLessonTitle = nullptr;
    SkinUI::CLabelUI* labSpeaker = nullptr;
    SkinUI::CContainerUI* boxLessonTitle = nullptr;
    SkinUI::CContainerUI* boxLsbk = nullptr;
    SkinUI::CContainerUI* boxLsframe = nullptr;
    int tag = 0;
    AgendaLessonInfo lesson;
    AgendaUI* owner = nullptr;  // not owned
    bool registered = false;
    bool wrapped = false;
    bool selected = false;
};

// Builds a card's layout as its one child and registers the card for the window's
// notifications; without a layout the card is left with no children. True when built.
bool BuildAgendaCard(SkinUI::CContainerUI* card, SkinUI::INotifyUI* receiver, const wchar_t* layout);

// The focus mark of a control of the agenda in its chosen (dark) look: the control's
// "selectedfocusbordercolor", or its "focusbordercolor" (the plain look's) without one.
DWORD AgendaSelectedMark(const SkinUI::CControlUI* control);

// Breaks the template label's text into lines (at most maxLines; 0 = all) of at most
// `width` pixels in the template's font, measured on the owner window, and appends one
// label per line to `box`. fixedWidth > 0 gives each line that width. Returns the line
// height (0 when nothing was wrapped).
int AppendAgendaTitleLines(HWND window, SkinUI::CLabelUI* templ, SkinUI::CContainerUI* box, int width,
                           size_t maxLines, int fixedWidth);
