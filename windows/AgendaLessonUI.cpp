// AgendaLessonUI: one lesson card of the agenda window (see the header). Made by the
// window, owned by its lesson row, UI thread only.
#include "windows/AgendaLessonUI.h"

#include <cwchar>

#include "services/AgendaCardText.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CAttributeValue.h"
#include "ui_framework/core/CSkinBuilder.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/AgendaUI.h"

using namespace SkinUI;

namespace {

constexpr DWORD kSelectedBack = 0xFF2961C7;
constexpr DWORD kPlainBack = 0xFFF0F3F8;
constexpr DWORD kSelectedText = 0xFFFFFFFF;
constexpr DWORD kPlainText = 0xFF1A2138;
// Only the title has a plain colour of its own; in the chosen look it shares kSelectedText with
// the time and the speakers.
constexpr DWORD kPlainTitle = 0xFF000000;

// The search starts at the card because cards built from one layout repeat the same names. A
// missing name, another control type or a card without a manager gives null, so callers test the
// pointer.
template <class T>
T* FindBelow(CControlUI* card, const wchar_t* name)
{
    CSkinManager* manager = card->GetManager();
    return manager ? dynamic_cast<T*>(manager->FindNamedControlBelow(card, name)) : nullptr;
}

}  // namespace

// The card must already have its manager, so the call belongs in DoInit. Callers keep the result,
// since their destructors unregister only after true.
bool BuildAgendaCard(CContainerUI* card, INotifyUI* receiver, const wchar_t* layout)
{
    CSkinManager* manager = card->GetManager();
    CSkinBuilder builder;
    CControlUI* root = manager ? builder.Build(layout, L"xml", nullptr, manager) : nullptr;
    if (!root) {
        LOG_ERROR(L"card layout not built: " << layout);
        card->RemoveAllChildren();
        return false;
    }
    card->AddChild(root);
    manager->AddNotifyReceiver(receiver);
    return true;
}

DWORD AgendaSelectedMark(const CControlUI* control)
{
    if (!control)
        return 0;
    const LPCWSTR value = control->GetCustomAttribute(L"selectedfocusbordercolor");
    // An empty attribute counts as a missing one and gives the control's current mark.
    return value && *value ? CAttributeValue::ReadColor(value) : control->GetFocusBorderColor();
}

int AppendAgendaTitleLines(HWND window, CLabelUI* templ, CContainerUI* box, int width, size_t maxLines,
                           int fixedWidth)
{
    if (!templ || !box || !templ->GetManager())
        return 0;
    CSkinManager* manager = templ->GetManager();
    const std::string text = WideToUtf8(templ->GetText().GetData());
    HDC dc = ::GetDC(window);
    if (!dc)
        return 0;
    HFONT font = manager->GetFontHandle(templ->GetFont());
    int lineHeight = 0;
    // wrapText takes the UTF-8 text and also reports the height of one line, which each label gets
    // and the caller receives.
    std::vector<std::wstring> lines = Utility::wrapText(&dc, &font, text, width, &lineHeight);
    ::ReleaseDC(window, dc);
    // With maxLines 3, five wrapped lines give three labels and the rest is dropped; with 0 all
    // five are added.
    for (size_t i = 0; i < lines.size() && (maxLines == 0 || i < maxLines); ++i) {
        std::wstring line = lines[i];
        if (!line.empty() && line.back() == L'\n')
            line.pop_back();
        CLabelUI* label = new CLabelUI;
        label->SetText(line.c_str());
        label->SetFont(templ->GetFont());
        // The colour is copied once: a card chosen before wrapping passes its chosen colour on
        // through the template, while later changes must reach each line.
        label->SetTextColor(templ->GetTextColor());
        label->SetFixedHeight(lineHeight);
        if (fixedWidth > 0)
            label->SetFixedWidth(fixedWidth);
        box->AddChild(label);  // the box owns the line
    }
    return lineHeight;
}

AgendaLessonUI::AgendaLessonUI(AgendaUI* owner_, AgendaLessonInfo info, int tag_)
    : tag(tag_), lesson(std::move(info)), owner(owner_)
{
}

// The manager has to drop the card before it is gone, but only if DoInit registered it.
AgendaLessonUI::~AgendaLessonUI()
{
    if (registered && m_manager)
        m_manager->RemoveNotifyReceiver(this);
}

LPCWSTR AgendaLessonUI::GetClassWord() const
{
    return kClassWord;
}

// "Lesson" is the card; every other name gets the plain control's answer, so the card
// never passes for a container.
LPVOID AgendaLessonUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, kClassWord) == 0)
        return this;
    return CControlUI::QueryInterfaceByName(name);
}

void AgendaLessonUI::SetEnabled(bool) {}

void AgendaLessonUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    // Calls the control's version directly, past CContainerUI, so the container's own handling of
    // attributes is not used.
    CControlUI::ApplyAttribute(name, value);
}

// Only the wheel goes on, so that it scrolls the lesson list under the card.
void AgendaLessonUI::HandleEvent(TUiEvent& event)
{
    if (event.Type == TUiEventType::ScrollWheel)
        CContainerUI::HandleEvent(event);
}

void AgendaLessonUI::DoInit()
{
    LOG_INFO(L"");
    registered = BuildAgendaCard(this, this, kLayout);
    if (!registered)
        return;
    // AgendaUI finds the card of a click as the button's grandparent, so btn_lsbk must stay a
    // direct child of the layout's root.
    btnLsbk = FindBelow<CButtonUI>(this, L"btn_lsbk");
    labTime = FindBelow<CLabelUI>(this, L"lab_time");
    labLessonTitle = FindBelow<CLabelUI>(this, L"lab_lessontitle");
    labSpeaker = FindBelow<CLabelUI>(this, L"lab_speaker");
    boxLessonTitle = FindBelow<CContainerUI>(this, L"box_lessontitle");
    boxLsbk = FindBelow<CContainerUI>(this, L"box_lsbk");
    boxLsframe = FindBelow<CContainerUI>(this, L"box_lsframe");

    if (btnLsbk) {
        btnLsbk->SetTag(static_cast<UINT_PTR>(tag));
        // Both marks are read before SetSelected first overwrites the button's colour; afterwards
        // the plain one could no longer be read back from a chosen card.
        plainMark = btnLsbk->GetFocusBorderColor();
        selectedMark = AgendaSelectedMark(btnLsbk);
    }
    if (labTime) {
        labTime->SetText(Utf8ToWide(AgendaTimeRangeText(lesson.startTime, lesson.endTime)).c_str());
        // A lesson without times has duration 0 and shows no time at all.
        if (GetDuration() <= 0)
            labTime->SetVisible(false);
    }
    if (labLessonTitle)
        labLessonTitle->SetText(Utf8ToWide(lesson.title).c_str());
    if (labSpeaker)
        labSpeaker->SetText(Utf8ToWide(AgendaSpeakerText(lesson.speakers)).c_str());
}

void AgendaLessonUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType != L"windowinit")
        return;
    LOG_INFO(L"windowsinit");
    WrapTitle();
}

void AgendaLessonUI::WrapTitle()
{
    if (wrapped || !boxLessonTitle || !labLessonTitle || !m_manager)
        return;
    // Set only once the controls and the manager are there, so an early return leaves a later
    // windowinit free to wrap. A second pass would append the lines again.
    wrapped = true;
    AppendAgendaTitleLines(m_manager->GetHostWindow(), labLessonTitle, boxLessonTitle,
                           boxLessonTitle->GetFixedWidth(), 0, 0);
}

// Changes only this card's look and flag; clearing the formerly chosen card is up to AgendaUI.
void AgendaLessonUI::SetSelected(bool select)
{
    LOG_INFO(L"");
    selected = select;
    if (boxLsbk)
        boxLsbk->SetBkColor(select ? kSelectedBack : kPlainBack);
    // A mark that shows on the light card does not on the dark one.
    if (btnLsbk)
        btnLsbk->SetFocusBorderColor(select ? selectedMark : plainMark);
    const DWORD text = select ? kSelectedText : kPlainText;
    if (labTime)
        labTime->SetTextColor(text);
    if (labSpeaker)
        labSpeaker->SetTextColor(text);
    const DWORD title = select ? kSelectedText : kPlainTitle;
    if (labLessonTitle)
        labLessonTitle->SetTextColor(title);
    if (boxLessonTitle) {
        // The wrapped lines are labels of their own and do not follow the template's colour.
        // Before windowinit they do not exist yet and will take the colour set on the template
        // above.
        for (int i = 0; i < boxLessonTitle->GetChildCount(); ++i) {
            if (CLabelUI* line = dynamic_cast<CLabelUI*>(boxLessonTitle->GetChildAt(i)))
                line->SetTextColor(title);
        }
    }
}

int AgendaLessonUI::GetDuration() const
{
    return AgendaDurationSeconds(lesson.startTime, lesson.endTime);
}

std::string AgendaLessonUI::GetLessonId() const
{
    return lesson.id;
}
