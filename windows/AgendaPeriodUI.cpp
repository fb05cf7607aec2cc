// AgendaPeriodUI: one period card of the agenda window (see the header). Made by the
// window, owned by its holder in the period strip, UI thread only.
#include "windows/AgendaPeriodUI.h"

#include <cwchar>

#include "services/AgendaCardText.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "windows/AgendaLessonUI.h"
#include "windows/AgendaUI.h"

using namespace SkinUI;

namespace {

template <class T>
T* FindBelow(CControlUI* card, const wchar_t* name)
{
    CSkinManager* manager = card->GetManager();
    return manager ? dynamic_cast<T*>(manager->FindNamedControlBelow(card, name)) : nullptr;
}

// A control the layout lacks is skipped, so DoInit can fill the labels without testing them.
void SetUtf8(CControlUI* control, const std::string& text)
{
    if (control)
        control->SetText(Utf8ToWide(text).c_str());
}

}  // namespace

// The scale must be final here: AgendaUI replaces 0 by the screen's factor before it makes cards,
// and SelectedPeriod multiplies the card's width by it.
AgendaPeriodUI::AgendaPeriodUI(AgendaUI* owner_, AgendaPeriodInfo info, float scale_, int tag_)
    : tag(tag_), period(std::move(info)), owner(owner_), scale(scale_)
{
}

AgendaPeriodUI::~AgendaPeriodUI()
{
    // registered stays false when the layout was not built, and then there is nothing to undo.
    if (registered && m_manager)
        m_manager->RemoveNotifyReceiver(this);
}

LPCWSTR AgendaPeriodUI::GetClassWord() const
{
    return kClassWord;
}

LPVOID AgendaPeriodUI::QueryInterfaceByName(LPCWSTR name)
{
    if (name && wcscmp(name, kClassWord) == 0)
        return this;
    return CControlUI::QueryInterfaceByName(name);
}

void AgendaPeriodUI::SetEnabled(bool) {}

void AgendaPeriodUI::ApplyAttribute(LPCWSTR name, LPCWSTR value)
{
    CControlUI::ApplyAttribute(name, value);
}

// The card takes no input: the wheel over it does not scroll the strip either.
void AgendaPeriodUI::HandleEvent(TUiEvent&) {}

// Fills both looks at once, so SelectedPeriod only has to swap visibility and widths.
void AgendaPeriodUI::DoInit()
{
    LOG_INFO(L"");
    registered = BuildAgendaCard(this, this, kLayout);
    if (!registered)
        return;
    labPeriodTime = FindBelow<CLabelUI>(this, L"lab_periodtime");
    // AgendaUI reaches the card as this button's grandparent, so it must sit directly under the
    // layout's root.
    btnTtbk = FindBelow<CButtonUI>(this, L"btn_ttbk");
    labPeriodTitle = FindBelow<CLabelUI>(this, L"lab_periodtitle");
    vboxPeriodTitle = FindBelow<CContainerUI>(this, L"vbox_periodtitle");
    boxTtbk = FindBelow<CContainerUI>(this, L"box_ttbk");
    labPeriodSelTime = FindBelow<CLabelUI>(this, L"lab_periodseltime");
    labPeriodSelTitle = FindBelow<CLabelUI>(this, L"lab_periodseltitle");
    labRoomName = FindBelow<CLabelUI>(this, L"lab_roomName");
    vboxPeriodSelTitle = FindBelow<CContainerUI>(this, L"vbox_periodseltitle");
    boxSelttbk = FindBelow<CContainerUI>(this, L"box_selttbk");

    if (btnTtbk)
        btnTtbk->SetTag(static_cast<UINT_PTR>(tag));
    SetUtf8(labPeriodTime, AgendaTimeRangeText(period.startTime, period.endTime));
    SetUtf8(labPeriodTitle, AgendaCutTitle(period.title, kAgendaShortTitleBytes));
    SetUtf8(labPeriodSelTime, AgendaPeriodSelectedTimeText(period.startTime, period.endTime));
    SetUtf8(labPeriodSelTitle, AgendaCutTitle(period.title, kAgendaLongTitleBytes));
    SetUtf8(labRoomName, period.roomName);
    // Widths are kept unscaled, as the layout gives them; a missing box leaves 0, which makes the
    // card 0 wide in that look.
    if (boxSelttbk)
        selWidth = boxSelttbk->GetFixedWidth();
    if (boxTtbk)
        plainWidth = boxTtbk->GetFixedWidth();
}

void AgendaPeriodUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType != L"windowinit")
        return;
    LOG_INFO(L"windowsinit");
    WrapTitles();
}

void AgendaPeriodUI::WrapTitles()
{
    if (wrapped || !m_manager)
        return;
    // Marked done once a manager exists, even if a label or box is missing; a repeated windowinit
    // would otherwise append the lines twice.
    wrapped = true;
    const HWND window = m_manager->GetHostWindow();
    if (labPeriodTitle && vboxPeriodTitle) {
        const int width = labPeriodTitle->GetFixedWidth();
        // In the plain look the label's own width is both the wrapping limit and the width of each
        // line.
        AppendAgendaTitleLines(window, labPeriodTitle, vboxPeriodTitle, width, kAgendaPlainTitleLines, width);
    }
    if (labPeriodSelTitle && vboxPeriodSelTitle) {
        const int fixed = labPeriodSelTitle->GetFixedWidth();
        // The limit here is worked out from the label's width and font, while each line still gets
        // the full label width.
        const int width = AgendaSelectedTitleWrapWidth(fixed, labPeriodSelTitle->GetFont());
        const int lineHeight = AppendAgendaTitleLines(window, labPeriodSelTitle, vboxPeriodSelTitle, width,
                                                      kAgendaSelectedTitleLines, fixed);
        // Room for two lines is kept even when the title needs one: a line height of 20 gives 40.
        // Nothing wrapped gives 0.
        vboxPeriodSelTitle->SetFixedHeight(2 * lineHeight);
    }
}

void AgendaPeriodUI::SelectedPeriod(bool selected)
{
    LOG_INFO(L"");
    // The cast drops the fraction: 150 at scale 1.25 is 187.5 and becomes 187. AgendaUI sizes the
    // holder the same way just before.
    const int width = static_cast<int>((selected ? selWidth : plainWidth) * scale);
    SetFixedWidth(width);
    // The button over the card is as wide as the card in either look: its focus mark
    // is the card's own edge.
    if (btnTtbk)
        btnTtbk->SetFixedWidth(width);
    if (boxTtbk)
        boxTtbk->SetVisible(!selected);
    if (boxSelttbk)
        boxSelttbk->SetVisible(selected);
}
