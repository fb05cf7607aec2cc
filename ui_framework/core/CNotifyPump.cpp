// CNotifyPump: routes a window's notifications to member functions through the
// static notification maps of its class chain. A pump is a base of the window
// object that owns it; it runs on the UI thread.
#include "ui_framework/core/CNotifyPump.h"

#include <cwchar>

#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/INotifyUI.h"

namespace SkinUI {

const NotifyMapEntry CNotifyPump::s_notifyEntries[] = {
    {L"", L"", NotifySigEnd, nullptr, nullptr},
};

const NotifyMap CNotifyPump::s_notifyMap = {nullptr, &CNotifyPump::s_notifyEntries[0]};

CNotifyPump::CNotifyPump() : m_virtualWindows(83) {}

CNotifyPump::~CNotifyPump() = default;

const NotifyMap* CNotifyPump::GetNotifyMap() const
{
    return &s_notifyMap;
}

void CNotifyPump::RouteNotify(tagTNotifyUI& msg)
{
    if (msg.sVirtualWnd.IsEmpty()) {
        DispatchThroughMap(msg);
        return;
    }
    for (int i = 0; i < m_virtualWindows.GetSize(); ++i) {
        const wchar_t* key = m_virtualWindows.GetAt(i);
        if (!key || _wcsicmp(key, msg.sVirtualWnd.GetData()) != 0)
            continue;
        auto* pump = static_cast<CNotifyPump*>(m_virtualWindows.Find(key, false));
        if (pump && pump->DispatchThroughMap(msg))
            break;
    }
    // Reached also after a sub-pump has taken the message: the break leaves only the loop.
    DispatchThroughMap(msg);
}

// Walks from the map that the virtual GetNotifyMap supplies towards the root. The first map with a
// matching entry settles the message, so an any-control entry in a derived class hides a named
// entry of its base. A matched entry whose handler is null still counts as handled.
bool CNotifyPump::DispatchThroughMap(tagTNotifyUI& msg)
{
    for (const NotifyMap* map = GetNotifyMap(); map; map = map->baseMap) {
        const NotifyMapEntry* entry = FindMapEntry(map->entries, msg);
        if (!entry)
            continue;
        switch (entry->signature) {
        case NotifySigParams:
            if (entry->paramsHandler)
                (this->*(entry->paramsHandler))(msg.wParam, msg.lParam);
            return true;
        case NotifySigMsg:
            if (entry->msgHandler)
                (this->*(entry->msgHandler))(msg);
            return true;
        default:
            return false;
        }
    }
    return false;
}

// A named match returns at once, while an any-control match is only remembered, so their order
// does not matter: with L"click" entries for L"" and then L"okbtn", a click from okbtn gets the
// second and a click from another control the first. Among several matching any-control entries
// the last one wins.
const NotifyMapEntry* CNotifyPump::FindMapEntry(const NotifyMapEntry* entries, tagTNotifyUI& msg)
{
    if (!entries)
        return nullptr;
    CUiString senderName;
    if (msg.pSender)
        senderName = msg.pSender->GetName();
    const NotifyMapEntry* anyControl = nullptr;
    for (const NotifyMapEntry* e = entries; e->signature != NotifySigEnd; ++e) {
        if (msg.sType != e->notifyType)
            continue;
        const wchar_t* name = e->controlName ? e->controlName : L"";
        if (name[0] == L'\0')
            anyControl = e;
        else if (senderName == name)
            return e;
    }
    return anyControl;
}

}  // namespace SkinUI
