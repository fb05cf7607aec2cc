// MeetingDialogUI: the web dialog.
#include "meeting/MeetingDialogUI.h"

#include "meeting/CWkeWebkitUI.h"
#include "meeting/sCmdParam.h"
#include "ui_framework/core/CControlUI.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Log.h"
#include "utils/Utility.h"

using namespace SkinUI;

// Drives a web page window from its creation to its placing on the screen, and then answers its
// buttons and the page's events. InitWindow finds the controls and hooks the page's events; the
// later "windowinit" notice sizes and places the window from what SetPage stored, so SetPage has
// to come before it. From then on Notify, OnJsCall and OnLoadDone decide between closing, loading
// again and offering the reconnect box. The failure count is a global, not a member, so dialogs
// open at the same time add to the same number.
int g_nPageLoadCount = 0;

MeetingDialogUI::MeetingDialogUI(const std::string& url, float windowScale) : WebWindow(url, windowScale)
{
    SetShadow(true, true);
}

MeetingDialogUI::MeetingDialogUI(const std::string& url, bool* flag, float windowScale)
    : MeetingDialogUI(url, windowScale)
{
    // The flag is read here and its address is not kept, so the caller may pass a local variable.
    // A null pointer counts as false.
    m_flag = flag && *flag;
}

MeetingDialogUI::~MeetingDialogUI()
{
    // The delegates hold a plain pointer to this object, so they come off before it goes.
    // MakeDelegate is given the same object and method as in Subscribe, which is how Remove finds
    // the entry.
    if (m_pWebControl && m_subscribed) {
        m_pWebControl->LoadDoneEvent.Remove(MakeDelegate(this, &MeetingDialogUI::OnLoadDone));
        m_pWebControl->JsCallEvent.Remove(MakeDelegate(this, &MeetingDialogUI::OnJsCall));
    }
}

LPCWSTR MeetingDialogUI::GetWndClassName() const
{
    return L"Velmora";
}

CUiString MeetingDialogUI::GetLayoutFileName()
{
    return CUiString(L"skin/meeting_dialog_ui.xml");
}

// The handlers go on before the first load starts, so that no result is missed (a page
// can finish loading before the window's first paint).
void MeetingDialogUI::InitWindow()
{
    // The close button is the first tab stop: a key pressed as the dialog opens
    // presses nothing, Tab reaches it.
    OpenWithoutFocus();
    m_pWebControl = dynamic_cast<CWkeWebkitUI*>(m_manager.FindControlByName(L"web_panel"));
    FindControls();
    Subscribe();
    WebWindow::InitWindow();
}

void MeetingDialogUI::FindControls()
{
    m_pBtnClose = m_manager.FindControlByName(L"btn_close");
    m_pBoxReconnect = m_manager.FindControlByName(L"box_reconnect");
    m_pBtnReconnect = m_manager.FindControlByName(L"btn_reconnect");
    // Escape closes the dialog as its close button does.
    SetEscapeControl(m_pBtnClose);
}

void MeetingDialogUI::Subscribe()
{
    // InitWindow and "windowinit" both call this; the flag keeps a second call from adding the
    // handlers twice, which would count each failed load twice. Without a web control the flag
    // stays false.
    if (!m_pWebControl || m_subscribed)
        return;
    m_pWebControl->JsCallEvent.Add(MakeDelegate(this, &MeetingDialogUI::OnJsCall));
    m_pWebControl->LoadDoneEvent.Add(MakeDelegate(this, &MeetingDialogUI::OnLoadDone));
    m_subscribed = true;
}

void MeetingDialogUI::SetPage(const std::string& position, int width, int height)
{
    m_position = position;
    m_width = width;
    m_height = height;
    scale = GetScreenWidthScale();
}

bool MeetingDialogUI::FindTaskbar(RECT* rect)
{
    // A hidden or empty tray window (Wine keeps one of size 0) takes no room.
    *rect = RECT{};
    // Several windows can have this class, so the search goes on from the last one found until one
    // is visible and has an area.
    for (HWND tray = ::FindWindowExW(nullptr, nullptr, L"Shell_TrayWnd", L""); tray;
         tray = ::FindWindowExW(nullptr, tray, L"Shell_TrayWnd", L"")) {
        RECT rc = {};
        if (::IsWindowVisible(tray) && ::GetWindowRect(tray, &rc) && !::IsRectEmpty(&rc)) {
            *rect = rc;
            return true;
        }
    }
    return false;
}

POINT MeetingDialogUI::PlaceOnScreen(const std::string& position, int width, int height, float scale,
                                     int screenWidth, int screenHeight, const RECT* taskbar)
{
    int tw = 0;
    int th = 0;
    if (taskbar) {
        const int barWidth = taskbar->right - taskbar->left;
        const int barHeight = taskbar->bottom - taskbar->top;
        // The longer side tells how the bar lies: taller than wide means it stands at the left or
        // right edge. A bar starting at 0 is at the left or top and takes no room here.
        if (barHeight > barWidth)
            tw = taskbar->left == 0 ? 0 : barWidth;
        else
            th = taskbar->top == 0 ? 0 : barHeight;
    }
    const float w = static_cast<float>(width) * scale;
    const float h = static_cast<float>(height) * scale;
    const float right = static_cast<float>(screenWidth) - w - static_cast<float>(tw);
    const float bottom = static_cast<float>(screenHeight) - h - static_cast<float>(th);
    // The centre is the default, so "C" needs no branch. For example, 1080 x 876 at scale 1 on
    // 1920 x 1080 with a 40 pixel bar at the bottom gives x = 840 / 2 = 420 and y = 164 / 2 = 82.
    float x = right * 0.5f;
    float y = bottom * 0.5f;
    if (position == "LT") {
        x = 0.0f;
        y = 0.0f;
    } else if (position == "LB") {
        x = 0.0f;
        y = bottom;
    } else if (position == "RT") {
        x = right;
        y = 0.0f;
    } else if (position == "RB") {
        x = right;
        y = bottom;
    }
    return POINT{static_cast<LONG>(x), static_cast<LONG>(y)};
}

void MeetingDialogUI::PlaceWindow()
{
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, m_width, m_height, 0);
    // Has to come before the button and the box are placed below, as their fixed sizes are read as
    // scaled ones.
    ScaleControls();

    RECT taskbar = {};
    const bool hasTaskbar = FindTaskbar(&taskbar);
    const POINT at = PlaceOnScreen(m_position, m_width, m_height, scale, ::GetSystemMetrics(SM_CXSCREEN),
                                   ::GetSystemMetrics(SM_CYSCREEN), hasTaskbar ? &taskbar : nullptr);
    ::SetWindowPos(m_hWnd, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);

    if (m_pBtnClose) {
        const int w = m_pBtnClose->GetFixedWidth();
        const int h = m_pBtnClose->GetFixedHeight();
        // The window's width is scaled here but the margins of 15 and 10 pixels are not: at width
        // 1080, scale 1 and a button 30 wide, left is 1035.
        const int left = static_cast<int>(static_cast<float>(m_width) * scale - static_cast<float>(w) - 15.0f);
        m_pBtnClose->SetBounds(RECT{left, 10, left + w, 10 + h}, true);
    }
    if (m_pBoxReconnect) {
        const int w = m_pBoxReconnect->GetFixedWidth();
        const int h = m_pBoxReconnect->GetFixedHeight();
        // In the middle of the scaled window (the box's size is scaled already).
        const int left = static_cast<int>((static_cast<float>(m_width) * scale - static_cast<float>(w)) * 0.5f);
        const int top = static_cast<int>((static_cast<float>(m_height) * scale - static_cast<float>(h)) * 0.5f);
        m_pBoxReconnect->SetBounds(RECT{left, top, left + w, top + h}, true);
    }
    ShowShadow(true);
}

void MeetingDialogUI::Notify(tagTNotifyUI& msg)
{
    if (msg.sType == L"windowinit") {
        FindControls();
        Subscribe();
        PlaceWindow();
    } else if (msg.sType == L"click") {
        // The sender is tested for null first, because a control absent from the layout is null
        // too and would match it.
        if (msg.pSender && msg.pSender == m_pBtnClose) {
            RequestClose(1);
        } else if (msg.pSender && msg.pSender == m_pBtnReconnect) {
            if (m_pBoxReconnect)
                m_pBoxReconnect->SetVisible(false);
            LoadPage();
        }
    }
}

bool MeetingDialogUI::OnJsCall(void* param)
{
    LOG_INFO(L"");
    // The event hands over an untyped pointer, so this cast must agree with what the web control
    // sends. A null command is ignored.
    const auto* command = static_cast<const sCmdParam*>(param);
    if (command && command->name == "closeDialog")
        RequestClose(1);
    return false;
}

bool MeetingDialogUI::OnLoadDone(void* param)
{
    LOG_INFO(L"");
    const int* result = static_cast<const int*>(param);
    if (!result || *result != 0) {
        // The count is compared before it goes up: from 0, failures one to five see 0 to 4 and
        // load again, and the sixth sees 5 and shows the box. A retry returns early, so
        // ShowLoading(false) is not reached between attempts.
        if (g_nPageLoadCount++ < kReloadLimit) {
            LoadPage();
            return false;
        }
        // Starting again from 0 gives a click on the reconnect button a full set of retries.
        g_nPageLoadCount = 0;
        if (m_pBoxReconnect)
            m_pBoxReconnect->SetVisible(true);
    }
    ShowLoading(false);
    return true;
}
