// AgendaUI: the agenda selector window (see the header). Made by its caller (Run makes
// one on the stack), never deletes itself; its cards, rows, holders and date buttons
// belong to the control tree. Everything, the room-service calls and the send to the
// owner included, runs on the UI thread that runs its modal loop.
#include "windows/AgendaUI.h"

#include "kernel/AppMessages.h"
#include "kernel/CKernel.h"
#include "services/AgendaCardText.h"
#include "services/RoomService.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CHorizontalLayoutUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/AgendaLessonUI.h"
#include "windows/AgendaPeriodUI.h"

using namespace SkinUI;

namespace {

constexpr int kDatesPerPage = 7;
constexpr int kLessonsPerRow = 3;
// Pop-up, visible, clip siblings, clip children, caption, system menu.
constexpr DWORD kAgendaStyle = 0x96C80000;
// Window edge, top-most.
constexpr DWORD kAgendaExStyle = 0x108;

}  // namespace

AgendaUI::AgendaUI(HWND owner, const std::string&) : ownerHwnd(owner) {}

AgendaUI::~AgendaUI() = default;

int AgendaUI::Run(HWND owner, float windowScale, HWND countdownWindow)
{
    AgendaUI window(owner, std::string());
    window.scale = windowScale;
    window.countdownHwnd = countdownWindow ? countdownWindow : owner;
    if (!window.CreateNativeWindow(owner, L"Agenda", kAgendaStyle, kAgendaExStyle)) {
        LOG_ERROR(L"agenda window not created: " << ::GetLastError());
        return 0;
    }
    window.CenterOnOwner();
    return static_cast<int>(window.RunAsBox());
}

LPCWSTR AgendaUI::GetWndClassName() const
{
    return L"Agenda";
}

CUiString AgendaUI::GetLayoutFileName()
{
    return CUiString(L"skin/agenda_ui.xml");
}

// The caller owns the object: nothing to do when the native window is gone.
void AgendaUI::OnFinalMessage(HWND) {}

void AgendaUI::InitWindow()
{
    LOG_INFO(L"");
    // Every tab stop of the window acts (close and skip send the default time, the page
    // and card buttons choose): a key pressed as the window opens presses none of them.
    OpenWithoutFocus();
    btnClose = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_close"));
    btnSkip = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_skip"));
    btnNext = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_next"));
    btnPageUp = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_pageup"));
    btnPageDown = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"btn_pagedown"));
    modDateItem = dynamic_cast<CButtonUI*>(m_manager.FindControlByName(L"mod_date_item"));
    boxDate = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"box_date"));
    boxLesson = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"box_lesson"));
    modLessonLine = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"mod_lesson_line"));
    modLessonItem = m_manager.FindControlByName(L"mod_lesson_item");
    boxPeriod = dynamic_cast<CContainerUI*>(m_manager.FindControlByName(L"box_period"));
    modPeriodItem = m_manager.FindControlByName(L"mod_period_item");
    modPeriodSelItem = m_manager.FindControlByName(L"mod_period_selitem");
    if (!btnClose || !btnSkip || !btnNext || !btnPageUp || !btnPageDown || !modDateItem || !boxDate ||
        !boxLesson || !modLessonLine || !modLessonItem || !boxPeriod || !modPeriodItem || !modPeriodSelItem) {
        LOG_ERROR(L"agenda layout lacks a control");
        return;
    }

    // A caller may give the window its own factor; otherwise the screen's.
    if (scale == 0.0f)
        scale = GetScreenScale();
    selHolderWidth = modPeriodSelItem->GetFixedWidth();
    holderWidth = modPeriodItem->GetFixedWidth();
    holderHeight = modPeriodItem->GetFixedHeight();

    AgendaInfo info;
    if (IRoomService* room = GetRoomService(CKernel::instance()))
        info = room->agendaSnapshot();

    btnNext->SetEnabled(false);
    for (const auto& day : info.dates)
        AddDate(day.second, day.first);

    for (size_t i = 0; i < info.periods.size(); ++i) {
        const AgendaPeriodInfo& period = info.periods[i];
        AgendaPeriodUI* card = AddPeriod(period, static_cast<int>(i));
        if (!initialPeriod || period.id == info.defaultSelectedPeriodId)
            initialPeriod = card;
        int j = 0;
        for (const AgendaLessonInfo& lesson : period.lessons) {
            if (lesson.speakerType != 0)
                continue;
            AgendaLessonUI* lessonCard = AddLesson(lesson, j);
            if (lesson.id == info.defaultSelectedSpeakerId)
                initialLesson = lessonCard;
            ++j;
        }
    }

    SwitchPeriod(initialPeriod, false);
    SwitchLesson(initialLesson);
    built = true;
}

CButtonUI* AgendaUI::AddDate(struct tm date, int key)
{
    LOG_INFO(L"");
    CButtonUI* button = new CButtonUI;
    const std::string format = WideToUtf8(Utility::translate(L"%[%d month %d day]"));
    button->SetText(Utf8ToWide(AgendaDayText(format, date.tm_mon, date.tm_mday)).c_str());
    if (modDateItem) {
        button->SetFixedWidth(modDateItem->GetFixedWidth());
        button->SetFixedHeight(modDateItem->GetFixedHeight());
        button->SetFont(modDateItem->GetFont());
        button->SetTextColor(modDateItem->GetTextColor());
        button->SetBkColor(modDateItem->GetBkColor());
        // The model's focus mark, in the colour of the plain look.
        const RECT border = modDateItem->GetBorderSides();
        button->SetBorderSize(border.left);
        const SIZE round = modDateItem->GetBorderRound();
        button->SetBorderRound(round.cx, round.cy);
        button->SetFocusBorderColor(DateMarkColour(false));
    }
    button->SetName(L"btn_date");
    button->SetTag(static_cast<UINT_PTR>(key));
    if (boxDate)
        boxDate->AddChild(button);  // the row owns the button
    else
        delete button;
    return boxDate ? button : nullptr;
}

AgendaPeriodUI* AgendaUI::AddPeriod(AgendaPeriodInfo period, int tag)
{
    LOG_INFO(tag);
    if (!boxPeriod)
        return nullptr;
    CHorizontalLayoutUI* holder = new CHorizontalLayoutUI;
    holder->SetFixedWidth(holderWidth);
    holder->SetFixedHeight(holderHeight);
    holder->SetTag(static_cast<UINT_PTR>(tag));
    AgendaPeriodUI* card = new AgendaPeriodUI(this, std::move(period), scale, tag);
    card->SetTag(static_cast<UINT_PTR>(tag));
    holder->AddChild(card);      // the holder owns the card
    boxPeriod->AddChild(holder); // and the strip the holder
    periodCards.push_back(card);
    return card;
}

AgendaLessonUI* AgendaUI::AddLesson(AgendaLessonInfo lesson, int tag)
{
    LOG_INFO(tag);
    if (!boxLesson || periodCards.empty())
        return nullptr;
    AgendaPeriodUI* period = periodCards.back();
    AgendaLessonUI* card = new AgendaLessonUI(this, std::move(lesson), tag);
    card->SetTag(static_cast<UINT_PTR>(tag));
    CContainerUI* row = nullptr;
    if (tag % kLessonsPerRow == 0 || lessonRows.empty() || lessonRows.back().second != period) {
        row = new CHorizontalLayoutUI;
        if (modLessonLine) {
            row->SetFixedHeight(modLessonLine->GetFixedHeight());
            row->SetFixedWidth(modLessonLine->GetFixedWidth());
            row->SetChildPadding(modLessonLine->GetChildPadding());
        }
        row->SetTag(period->GetTag());
        boxLesson->AddChild(row);  // the list owns the row
        lessonRows.emplace_back(row, period);
    } else {
        row = lessonRows.back().first;
    }
    if (modLessonItem)
        card->SetFixedWidth(modLessonItem->GetFixedWidth());
    row->AddChild(card);  // the row owns the card
    lessonCards.push_back(card);
    lessonPeriods.push_back(period);
    return card;
}

// The focus mark of a date button: the model's, in the plain or the chosen date's look
// (a mark that shows on the light button does not on the dark one).
DWORD AgendaUI::DateMarkColour(bool selected) const
{
    if (!modDateItem)
        return 0;
    return selected ? AgendaSelectedMark(modDateItem) : modDateItem->GetFocusBorderColor();
}

std::vector<CButtonUI*> AgendaUI::GetDateButtons() const
{
    std::vector<CButtonUI*> buttons;
    for (int i = 0; boxDate && i < boxDate->GetChildCount(); ++i) {
        if (CButtonUI* button = dynamic_cast<CButtonUI*>(boxDate->GetChildAt(i)))
            buttons.push_back(button);
    }
    return buttons;
}

// Seven buttons a page; the last page is filled from the end, so with nine dates page 1
// shows buttons 2 to 8. Pages past the last keep showing it (the page number still
// grows, so each extra page-down takes one page-up to undo).
void AgendaUI::ShowDatePage(int page)
{
    if (!boxDate)
        return;
    const int count = boxDate->GetChildCount();
    int start = kDatesPerPage * page;
    int end = start + kDatesPerPage;
    datePage = page;
    if (end > count) {
        end = count;
        start = end - kDatesPerPage;
    }
    if (start <= 0) {
        start = 0;
        end = kDatesPerPage;
        datePage = 0;
    }
    for (int i = 0; i < count; ++i)
        boxDate->GetChildAt(i)->SetVisible(i >= start && i < end);
}

void AgendaUI::SwitchDate(CButtonUI* button)
{
    LOG_INFO(L"");
    if (!button || button == currentDate)
        return;
    if (currentDate && modDateItem) {
        currentDate->SetBkColor(modDateItem->GetBkColor());
        currentDate->SetFocusBorderColor(DateMarkColour(false));
    }
    if (modDateItem) {
        button->SetBkColor(modDateItem->GetBkColor2());
        button->SetFocusBorderColor(DateMarkColour(true));
    }
    currentDate = button;
    const int key = static_cast<int>(button->GetTag());

    AgendaPeriodUI* first = nullptr;
    for (AgendaPeriodUI* card : periodCards) {
        const bool onDate = DateKeyOf(card) == key;
        if (CContainerUI* holder = HolderOf(card))
            holder->SetVisible(onDate);
        if (onDate && !first)
            first = card;
    }
    if (currentPeriod && DateKeyOf(currentPeriod) != key && first)
        SwitchPeriod(first, false);

    int index = 0;
    for (int i = 0; boxDate && i < boxDate->GetChildCount(); ++i) {
        if (static_cast<int>(boxDate->GetChildAt(i)->GetTag()) == key) {
            index = i;
            break;
        }
    }
    ShowDatePage(index / kDatesPerPage);
}

void AgendaUI::SwitchPeriod(AgendaPeriodUI* card, bool syncDate)
{
    LOG_INFO(L"");
    if (!card) {
        if (built) {
            for (auto& row : lessonRows)
                row.first->SetVisible(false);
        }
        currentPeriod = nullptr;
        if (btnNext)
            btnNext->SetEnabled(false);
        return;
    }
    if (card == currentPeriod)
        return;
    if (built) {
        for (auto& row : lessonRows)
            row.first->SetVisible(row.second == card);
    }
    if (currentPeriod) {
        if (CContainerUI* old = HolderOf(currentPeriod)) {
            old->SetFixedWidth(static_cast<int>(holderWidth * scale));
            currentPeriod->SelectedPeriod(false);
        }
    }
    if (CContainerUI* holder = HolderOf(card)) {
        holder->SetFixedWidth(static_cast<int>(selHolderWidth * scale));
        card->SelectedPeriod(true);
        // Bring the card into view: its place among the holders of its own date, which
        // are the ones shown once the date follows.
        const int key = DateKeyOf(card);
        const int padding = boxPeriod ? boxPeriod->GetChildPadding() : 0;
        int x = 0;
        for (AgendaPeriodUI* other : periodCards) {
            if (other == card)
                break;
            if (DateKeyOf(other) == key)
                x += static_cast<int>(holderWidth * scale) + padding;
        }
        if (boxPeriod)
            boxPeriod->SetScrollOffset(SIZE{x, boxPeriod->GetScrollOffset().cy});
        if (syncDate) {
            for (CButtonUI* button : GetDateButtons()) {
                if (static_cast<int>(button->GetTag()) == key) {
                    SwitchDate(button);
                    break;
                }
            }
        }
    }
    currentPeriod = card;
    if (btnNext)
        btnNext->SetEnabled(false);
    if (currentLesson) {
        currentLesson->SetSelected(false);
        currentLesson = nullptr;
    }
}

void AgendaUI::SwitchLesson(AgendaLessonUI* card)
{
    LOG_INFO(L"");
    if (!card || card == currentLesson)
        return;
    if (currentLesson)
        currentLesson->SetSelected(false);
    card->SetSelected(true);
    if (!currentPeriod || PeriodOf(card) != currentPeriod)
        return;

    // Scroll the list so that the card's row is the first one shown; only the current
    // period's rows are visible, all of one height.
    if (boxLesson) {
        const int row = card->GetCardTag() / kLessonsPerRow;
        CControlUI* line = card->GetParent();
        int height = line ? line->GetHeight() : 0;
        if (height <= 0 && line)
            height = line->GetFixedHeight();
        const int y = row * (height + boxLesson->GetChildPadding());
        boxLesson->SetScrollOffset(SIZE{0, y});
    }
    currentLesson = card;
    if (btnNext)
        btnNext->SetEnabled(true);
}

void AgendaUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"windowinit") {
        OnWindowInit();
    } else if (msg.sType == L"click") {
        if (msg.pSender)
            OnClick(msg.pSender);
    }
}

void AgendaUI::OnWindowInit()
{
    LOG_INFO(L"windowinit");
    ScaleControls();
    currentPeriod = nullptr;
    currentLesson = nullptr;
    SwitchPeriod(initialPeriod, true);
    SwitchLesson(initialLesson);
}

void AgendaUI::OnClick(CControlUI* sender)
{
    const CUiString name = sender->GetName();
    if (sender == btnClose || sender == btnSkip) {
        SendCountdown(kAgendaDefaultTime);
        RequestClose(1);
    } else if (sender == btnNext) {
        if (currentPeriod && currentLesson) {
            if (IRoomService* room = GetRoomService(CKernel::instance()))
                room->setSelectedSpeakerId(currentLesson->GetLessonId());
            SendCountdown(AgendaCountdownSeconds(currentLesson->GetLesson()));
        }
        RequestClose(1);
    } else if (name == L"btn_ttbk") {
        CControlUI* parent = sender->GetParent();
        CControlUI* card = parent ? parent->GetParent() : nullptr;
        SwitchPeriod(dynamic_cast<AgendaPeriodUI*>(card), true);
    } else if (name == L"btn_lsbk") {
        CControlUI* parent = sender->GetParent();
        CControlUI* card = parent ? parent->GetParent() : nullptr;
        SwitchLesson(dynamic_cast<AgendaLessonUI*>(card));
    } else if (name == L"btn_date") {
        SwitchDate(dynamic_cast<CButtonUI*>(sender));
    } else if (sender == btnPageUp) {
        ShowDatePage(datePage - 1);
    } else if (sender == btnPageDown) {
        ShowDatePage(datePage + 1);
    }
}

// Synchronous; the owner's answer is not used.
void AgendaUI::SendCountdown(int seconds)
{
    ::SendMessageW(countdownHwnd ? countdownHwnd : ownerHwnd, WM_RESET_COUNTDOWN_TIME,
                   static_cast<WPARAM>(static_cast<INT_PTR>(seconds)), 0);
}

CContainerUI* AgendaUI::HolderOf(AgendaPeriodUI* card) const
{
    if (!card || !boxPeriod)
        return nullptr;
    CControlUI* holder = card->GetParent();
    return holder && holder->GetParent() == boxPeriod ? dynamic_cast<CContainerUI*>(holder) : nullptr;
}

int AgendaUI::DateKeyOf(AgendaPeriodUI* card)
{
    return card ? AgendaDateKey(card->GetPeriod().startTime) : 0;
}

AgendaPeriodUI* AgendaUI::PeriodOf(AgendaLessonUI* card) const
{
    for (size_t i = 0; i < lessonCards.size(); ++i) {
        if (lessonCards[i] == card)
            return lessonPeriods[i];
    }
    return nullptr;
}
