// LoginPhonePeriodUI: one period card of the phone lesson window.
#include "windows/LoginPhonePeriodUI.h"

#include <algorithm>
#include <ctime>
#include <cwchar>
#include <list>

#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/LoginPhoneLessonUI.h"

using namespace SkinUI;

namespace {

constexpr size_t kMeetingNumberDigits = 11;

bool IsHighSurrogate(wchar_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}

}  // namespace

LoginPhonePeriodUI::LoginPhonePeriodUI(AgendaPeriodInfo info, int position) : period(std::move(info)), index(position)
{
}

LoginPhonePeriodUI::~LoginPhonePeriodUI()
{
    // Pairs with the registration made by BuildPhoneCard in DoInit; a card whose layout failed was
    // never registered.
    if (registered && m_manager)
        m_manager->RemoveNotifyReceiver(this);
}

LPCWSTR LoginPhonePeriodUI::GetCardClass() const
{
    return kCardClass;
}

LPVOID LoginPhonePeriodUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, kCardClass) == 0)
        return this;
    // Goes straight to the plain control and passes over CContainerUI, so the card does not answer
    // here as a container.
    return CControlUI::QueryInterfaceByName(name);
}

// Controls are looked up inside this card only: every card has the same names.
CControlUI* LoginPhonePeriodUI::Find(const wchar_t* name)
{
    return m_manager ? m_manager->FindNamedControlBelow(this, name) : nullptr;
}

std::wstring LoginPhonePeriodUI::CutTitle(const std::wstring& text, size_t limit)
{
    size_t at = 0;
    size_t characters = 0;
    while (at < text.size() && characters < limit) {
        // A pair advances two units but counts as one character. The bounds test keeps a lone high
        // surrogate at the very end from pushing the position past the text.
        at += (IsHighSurrogate(text[at]) && at + 1 < text.size()) ? 2 : 1;
        ++characters;
    }
    // With the limit at 12, a 12-letter title ends the loop at 12 and comes back whole, while a
    // 15-letter one stops at 12 and becomes its first 12 letters and "...".
    if (at >= text.size())
        return text;
    return text.substr(0, at) + L"...";
}

std::wstring LoginPhonePeriodUI::FormatMeetingNumber(const std::string& number)
{
    std::wstring digits = Utility::unformatNumber(Utf8ToWide(number));
    if (digits.size() > kMeetingNumberDigits)
        digits.resize(kMeetingNumberDigits);
    // Tested after the cut, so a longer number is grouped as eleven digits too: 12345678901 splits
    // into 123, 4567 and 8901, while the ten digits 1234567890 split into 123, 456 and 7890.
    return digits.size() == kMeetingNumberDigits ? Utility::formatNumber(digits, std::list<int>{3, 4, 4})
                                                 : Utility::formatNumber(digits, std::list<int>{3, 3, 4});
}

void LoginPhonePeriodUI::DoInit()
{
    // Must come first: the lookups below find only what this has built. On failure the control
    // pointers stay null, which AddLesson, GetLessonCount and FitHeight check for.
    registered = BuildPhoneCard(this, this, kLayout);
    if (!registered)
        return;
    labAgendaTitle = dynamic_cast<CLabelUI*>(Find(L"lab_agenda_title"));
    labAgendaDate = dynamic_cast<CLabelUI*>(Find(L"lab_agenda_date"));
    labPeriodName = dynamic_cast<CLabelUI*>(Find(L"lab_period_name"));
    labMeetingNumber = dynamic_cast<CLabelUI*>(Find(L"lab_meeting_number"));
    labMeetingPsw = dynamic_cast<CLabelUI*>(Find(L"lab_meeting_psw"));
    btnJoinPeriod = dynamic_cast<CButtonUI*>(Find(L"btn_join_period"));
    btnDetailPeriod = dynamic_cast<CButtonUI*>(Find(L"btn_detail_period"));
    boxMeetingPeriod = dynamic_cast<CContainerUI*>(Find(L"box_meeting_period"));
    boxLesson = dynamic_cast<CContainerUI*>(Find(L"box_lesson"));
    modLessonItem = Find(L"mod_lesson_item");
    modThis = dynamic_cast<CContainerUI*>(Find(L"mod_this"));
    boxMeetingInfo = Find(L"box_meeting_info");
    boxMeetingPsw = Find(L"box_meeting_psw");
    boxNoMeetingPsw = Find(L"box_no_meeting_psw");

    if (labAgendaTitle)
        labAgendaTitle->SetText(CutTitle(Utf8ToWide(period.agendaTitle)).c_str());
    if (labPeriodName) {
        // Only the title is shortened; the room name and the time range are shown in full.
        const std::wstring name = CutTitle(Utf8ToWide(period.title)) + L" | " + Utf8ToWide(period.roomName) + L" | " +
                                  PhoneTimeRangeText(period.startTime, period.endTime);
        labPeriodName->SetText(name.c_str());
    }
    if (labMeetingNumber)
        labMeetingNumber->SetText(FormatMeetingNumber(period.roomNumber).c_str());
    if (labMeetingPsw)
        labMeetingPsw->SetText(Utf8ToWide(period.roomPassword).c_str());
    if (period.roomPassword.empty() && boxMeetingPsw)
        boxMeetingPsw->SetVisible(false);
    // The number, not the password, decides between the meeting details and the hint that replaces
    // them. A period with a number but no password keeps its details and loses just the password
    // box.
    if (period.roomNumber.empty()) {
        if (boxMeetingInfo)
            boxMeetingInfo->SetVisible(false);
        if (boxNoMeetingPsw)
            boxNoMeetingPsw->SetVisible(true);
    }
    if (btnJoinPeriod)
        btnJoinPeriod->SetTag(static_cast<UINT_PTR>(index));
    if (btnDetailPeriod)
        btnDetailPeriod->SetTag(static_cast<UINT_PTR>(index));
    if (labAgendaDate) {
        wchar_t date[48] = {};
        // The year counts from 1900 but the month already counts from 1, as IsToday also assumes:
        // tm_year 100 prints as 2000 and tm_mon 3 prints as 3.
        swprintf(date, sizeof(date) / sizeof(date[0]), L"%d/%d/%d", period.startTime.tm_year + 1900,
                 period.startTime.tm_mon, period.startTime.tm_mday);
        labAgendaDate->SetText(date);
    }
    for (const AgendaLessonInfo& lesson : period.lessons)
        AddLesson(lesson);
}

void LoginPhonePeriodUI::AddLesson(AgendaLessonInfo lesson)
{
    if (!boxLesson)
        return;
    // The box owns the row once it is added. The row takes the height of the layout's sample item,
    // the same height FitHeight multiplies by the row count, so the two must stay in step.
    auto* row = new LoginPhoneLessonUI(std::move(lesson));
    boxLesson->AddChild(row);
    if (modLessonItem)
        row->SetFixedHeight(modLessonItem->GetFixedHeight());
}

int LoginPhonePeriodUI::GetLessonCount() const
{
    return boxLesson ? boxLesson->GetChildCount() : 0;
}

bool LoginPhonePeriodUI::IsToday() const
{
    const time_t now = time(nullptr);
    struct tm local = {};
    if (localtime_s(&local, &now) != 0)
        return false;
    // The system's month counts from 0 and the period's from 1: March is 2 here and 3 there. Both
    // years count from 1900 and compare directly.
    return local.tm_mday == period.startTime.tm_mday && local.tm_mon + 1 == period.startTime.tm_mon &&
           local.tm_year == period.startTime.tm_year;
}

void LoginPhonePeriodUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"windowinit")
        FitHeight();
}

void LoginPhonePeriodUI::FitHeight()
{
    // Runs once, because the period box grows by adding to its present height and a second run
    // would add the lessons again. Rows must be in place before this, as later ones do not change
    // the height.
    if (sized || !boxLesson || !modLessonItem || !modThis)
        return;
    sized = true;
    const int n = GetLessonCount();
    // Rows, the gaps between them and one extra unit: 3 rows of 40 with a padding of 10 give 120 +
    // 20 + 1 = 141. With no lessons the max keeps the gaps at 0 and the height is 1.
    const int h = n * modLessonItem->GetFixedHeight() + std::max(n - 1, 0) * boxLesson->GetChildPadding() + 1;
    boxLesson->SetFixedHeight(h);
    if (boxMeetingPeriod)
        boxMeetingPeriod->SetFixedHeight(boxMeetingPeriod->GetFixedHeight() + h);
    SetFixedHeight(modThis->GetFixedHeight() + modThis->GetInset().top + h);
}
