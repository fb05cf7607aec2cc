#pragma once
#include <windows.h>

#include "ui_framework/core/CUiStringMap.h"

namespace SkinUI {

struct tagTNotifyUI;
class CNotifyPump;

// Handlers are member functions of a class derived from CNotifyPump, converted
// to pointers to members of CNotifyPump (the conversion carries the
// this-adjustment from the pump to the class).
typedef void (CNotifyPump::*NotifyHandlerParams)(WPARAM, LPARAM);
typedef void (CNotifyPump::*NotifyHandlerMsg)(tagTNotifyUI&);

enum NotifySignature {
    NotifySigEnd = 0,     // end entry of a map
    NotifySigParams = 1,  // handler(WPARAM, LPARAM) from the notification
    NotifySigMsg = 2,     // handler(tagTNotifyUI&)
};

struct NotifyMapEntry {
    const wchar_t* notifyType;   // such as L"click"
    const wchar_t* controlName;  // empty: any control
    int signature;
    NotifyHandlerParams paramsHandler;
    NotifyHandlerMsg msgHandler;
};

struct NotifyMap {
    const NotifyMap* baseMap;  // null at the root
    const NotifyMapEntry* entries;
};

// Turns a notification into a call of a member function through a static,
// per-class map (see SKINUI_BEGIN_NOTIFY_MAP). UI thread only.
class CNotifyPump {
public:
    CNotifyPump();
    virtual ~CNotifyPump();

    virtual const NotifyMap* GetNotifyMap() const;

    void RouteNotify(tagTNotifyUI& msg);
    bool DispatchThroughMap(tagTNotifyUI& msg);
    static const NotifyMapEntry* FindMapEntry(const NotifyMapEntry* entries, tagTNotifyUI& msg);

    static const NotifyMap s_notifyMap;

protected:
    // Virtual-window name -> CNotifyPump*. Nothing registers sub-pumps today.
    CUiStringMap m_virtualWindows;

private:
    static const NotifyMapEntry s_notifyEntries[];
};

}  // namespace SkinUI

// Declares the notification map of a class (in its body).
#define SKINUI_DECLARE_NOTIFY_MAP()                                       \
public:                                                                   \
    const SkinUI::NotifyMap* GetNotifyMap() const override;               \
    static const SkinUI::NotifyMap s_notifyMap;                           \
                                                                          \
private:                                                                  \
    static const SkinUI::NotifyMapEntry s_notifyEntries[];

// Defines it (in the .cpp):
//   SKINUI_BEGIN_NOTIFY_MAP(MyWindow, WindowImplBase)
//       SKINUI_NOTIFY_ON(L"click", L"okbtn", &MyWindow::OnOk)          // void OnOk(tagTNotifyUI&)
//       SKINUI_NOTIFY_PARAMS(L"timer", L"", &MyWindow::OnTimerParams)  // void f(WPARAM, LPARAM)
//   SKINUI_END_NOTIFY_MAP()
#define SKINUI_BEGIN_NOTIFY_MAP(cls, base)                                          \
    const SkinUI::NotifyMap* cls::GetNotifyMap() const { return &cls::s_notifyMap; } \
    const SkinUI::NotifyMap cls::s_notifyMap = {&base::s_notifyMap, &cls::s_notifyEntries[0]}; \
    const SkinUI::NotifyMapEntry cls::s_notifyEntries[] = {
#define SKINUI_NOTIFY_ON(type, name, handler) \
    {type, name, SkinUI::NotifySigMsg, nullptr, static_cast<SkinUI::NotifyHandlerMsg>(handler)},
#define SKINUI_NOTIFY_PARAMS(type, name, handler) \
    {type, name, SkinUI::NotifySigParams, static_cast<SkinUI::NotifyHandlerParams>(handler), nullptr},
#define SKINUI_END_NOTIFY_MAP() \
    {L"", L"", SkinUI::NotifySigEnd, nullptr, nullptr}};
