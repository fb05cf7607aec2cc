// EditComboxUI: the history drop-down of a meeting-number edit. A child window of the
// login window or of the phone lesson window, made once by its owner and freed by it
// when it goes. Rows are built from the row layout loaded once at InitWindow, at the
// window's scale. UI thread only.
#include "windows/EditComboxUI.h"

#include "ui_framework/controls/CListUI.h"
#include "ui_framework/core/CContainerUI.h"
#include "ui_framework/core/CControlUI.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

using namespace SkinUI;

namespace {
constexpr wchar_t kRowLayout[] = L"skin/edit_combox_item_ui.xml";
constexpr int kRowTopPadding = 25;
}  // namespace

EditComboxUI::EditComboxUI(float ownerScale)
{
    scale = ownerScale;
    SetShadow(false, true);
}

EditComboxUI::~EditComboxUI() = default;

LPCWSTR EditComboxUI::GetWndClassName() const
{
    return L"Velmora";
}

CUiString EditComboxUI::GetLayoutFileName()
{
    return CUiString(L"skin/edit_combox_ui.xml");
}

void EditComboxUI::InitWindow()
{
    combox = dynamic_cast<CListUI*>(m_manager.FindControlByName(L"combox"));
    // Loading builds one row as well: only the loaded layout is kept.
    if (CControlUI* sample = rowBuilder.Build(kRowLayout, nullptr, nullptr, &m_manager)) {
        sample->Destroy();
        rowLayoutLoaded = true;
    } else {
        LOG_ERROR(L"history row layout not built");
    }
}

void EditComboxUI::SetPosition(int left, int top)
{
    x = left;
    y = top;
}

void EditComboxUI::HangBelow(const RECT& anchor)
{
    SetPosition(anchor.left, anchor.bottom);
    if (m_hWnd)
        ::SetWindowPos(m_hWnd, nullptr, anchor.left, anchor.bottom, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void EditComboxUI::RemoveAllRows()
{
    if (combox)
        combox->RemoveAllChildren();
}

void EditComboxUI::SetHistory(const std::list<std::pair<std::string, std::string>>& history)
{
    // Filled again at each opening: the list shows from its first row (the meeting
    // joined last), wherever it was scrolled before.
    if (combox)
        combox->SetScrollOffset(SIZE{0, 0});
    RemoveAllRows();
    int position = 1;
    for (const auto& entry : history)
        AddRow(Utf8ToWide(entry.first), Utf8ToWide(entry.second), position++);
}

void EditComboxUI::AddRow(const std::wstring& number, const std::wstring& name, int position)
{
    if (!combox)
        return;
    // A number that has a row already moves it to the end: one row per meeting.
    CControlUI* row = nullptr;
    bool made = false;
    if (!number.empty()) {
        CControlUI* found = m_manager.FindNamedControlBelow(combox, number.c_str());
        if (found && combox->IndexOfChild(found) >= 0 && combox->RemoveChild(found, true))
            row = found;
    }
    if (!row) {
        if (!rowLayoutLoaded)
            return;
        row = rowBuilder.BuildLoaded(nullptr, &m_manager, nullptr);
        if (!row)
            return;
        made = true;
        row->SetPadding(RECT{0, kRowTopPadding, 0, 0});
    }
    // A row moved to the end keeps its padding: it was given (and scaled) when it was made.
    row->SetTag(static_cast<UINT_PTR>(position));
    if (!combox->AddChild(row)) {
        row->Destroy();
        return;
    }
    // Rows made before "windowinit" are scaled with the window; one made later (the
    // list is filled again at each opening) gets the same scale once it is in the tree.
    if (made && scaled)
        ScaleAddedControl(row);
    if (auto* container = dynamic_cast<CContainerUI*>(row)) {
        if (CControlUI* label = container->FindChildByName(L"lab_number"))
            label->SetText(number.c_str());
        if (CControlUI* label = container->FindChildByName(L"lab_name"))
            label->SetText(name.c_str());
    }
    row->SetName(number.c_str());
}

void EditComboxUI::ClearHistory()
{
    LOG_INFO(L"");
    RemoveAllRows();
    Utility::StringPairList history = Utility::getValue<Utility::StringPairList>("history", {});
    history.clear();
    Utility::setValue<Utility::StringPairList>("history", history);
}

void EditComboxUI::OnItemClick(CControlUI* row)
{
    std::wstring number;
    if (auto* container = dynamic_cast<CContainerUI*>(row))
        if (CControlUI* label = container->FindChildByName(L"lab_number"))
            number = label->GetText().GetData();
    selectionEvent.Fire(&number);
    ShowNative(false);
}

void EditComboxUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"itemclick") {
        if (msg.pSender && combox && combox->IndexOfChild(msg.pSender) >= 0)
            OnItemClick(msg.pSender);
    } else if (msg.sType == L"click") {
        if (msg.pSender && wcscmp(msg.pSender->GetClassTag(), L"Button") == 0)
            ClearHistory();
    } else if (msg.sType == L"itemselect") {
        // No row keeps a highlight: a row is chosen by a click only.
        if (combox && msg.pSender == combox)
            combox->SelectItemAt(-1, false, true);
    } else if (msg.sType == L"windowinit") {
        ScaleControls();
        scaled = true;
        ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    }
}
