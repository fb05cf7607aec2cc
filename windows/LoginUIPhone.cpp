// LoginUI's phone page: asking for a text-message code (with the send button's
// countdown), signing in by number and code, opening the phone user's lesson window in
// place of this one and taking it back when that window goes. UI thread only: the
// phone service's events reach this window through UI delegates.
#include <list>
#include <memory>

#include "kernel/CKernel.h"
#include "kernel/UiDelegate.h"
#include "services/Client.h"
#include "services/PhoneService.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/core/CDelegate.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/LoginPhoneUI.h"
#include "windows/LoginUI.h"
#include "windows/MessageBoxUI.h"

using namespace SkinUI;

namespace {

constexpr size_t kPhoneDigits = 11;
constexpr int kNotRegistered = 10010;
constexpr UINT kAppIcon = 123;

// "%d" of a language text becomes the number; the text itself is never used as a
// format (it comes from a file).
std::wstring WithCount(const wchar_t* key, int count)
{
    std::wstring text = Utility::translate(key);
    const size_t at = text.find(L"%d");
    if (at != std::wstring::npos)
        text.replace(at, 2, std::to_wstring(count));
    return text;
}

}  // namespace

void LoginUI::SubscribePhone()
{
    tokenAtStart = !Utility::getValue<std::string>("token", "").empty();
    if (IPhoneService* phone = GetPhoneService(CKernel::instance())) {
        phone->sendPhoneCodeResultEvent +=
            MakeUiDelegate<PhoneResult, PhoneResultMap>(this, &LoginUI::OnSendPhoneCodeResult, lifetime);
        phone->phoneLoginResultEvent +=
            MakeUiDelegate<PhoneResult, PhoneResultMap>(this, &LoginUI::OnPhoneLoginResult, lifetime);
    }
}

void LoginUI::UnsubscribePhone()
{
    ::KillTimer(m_hWnd, kSendCodeTimerId);
    if (IPhoneService* phone = GetPhoneService(CKernel::instance())) {
        phone->sendPhoneCodeResultEvent -= MakeDelegate(this, &LoginUI::OnSendPhoneCodeResult);
        phone->phoneLoginResultEvent -= MakeDelegate(this, &LoginUI::OnPhoneLoginResult);
    }
}

bool LoginUI::HandlePhoneMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_TIMER:
        if (wParam != kSendCodeTimerId)
            return false;
        UpdateSendCodeButton();
        return true;
    case WM_OPEN_PHONE_LOGIN_WINDOW:
        OpenPhoneLoginWindow();
        return true;
    case WM_FREE_PHONE_WINDOWS:
        FreeFinishedPhoneWindows();
        return true;
    default:
        return false;
    }
}

void LoginUI::ShowPhoneBox(const std::wstring& text, const wchar_t* buttonKey, int kind)
{
    MessageBoxUI::Run(m_hWnd, Utility::translate(L"%[info]"), text, Utility::translate(buttonKey), kind);
}

// ---------------------------------------------------------------------------------
// Code and sign-in
// ---------------------------------------------------------------------------------

void LoginUI::DoSendPhoneCode()
{
    LOG_INFO(L"");
    const std::string digits = WideToUtf8(Utility::unformatNumber(Utf8ToWide(loginInfo.mobile)));
    if (digits.size() != kPhoneDigits) {
        ShowPhoneBox(Utility::translate(L"%[phone number is wrong]"), L"%[ok]", MessageBoxNotice);
        return;
    }
    // The code service's address comes from the key reply: only where it may lead.
    std::string address;
    if (!LoginPhoneUI::CheckPageAddress(phoneUri, &address)) {
        LOG_ERROR(L"phone code address refused");
        ShowPhoneBox(Utility::translate(L"%[address not allowed]"), L"%[ok]", MessageBoxNotice);
        return;
    }
    Utility::setValue<std::string>("PhoneNumber", digits);
    sendCodeSeconds = kSendCodeSeconds;
    if (btnPhoneCode) {
        btnPhoneCode->SetEnabled(false);
        btnPhoneCode->SetText(WithCount(L"%[%d s retry]", sendCodeSeconds).c_str());
    }
    ::SetTimer(m_hWnd, kSendCodeTimerId, 1000, nullptr);
    const std::string mobile = Utility::encryptToBase64(digits.c_str(), Utility::getAesKey().c_str());
    if (IPhoneService* phone = GetPhoneService(CKernel::instance()))
        phone->sendPhoneCode(address, mobile);
}

void LoginUI::UpdateSendCodeButton()
{
    if (sendCodeSeconds > 0)
        --sendCodeSeconds;
    if (btnPhoneCode) {
        btnPhoneCode->SetText(WithCount(L"%[%d s retry]", sendCodeSeconds).c_str());
        btnPhoneCode->SetEnabled(false);
    }
    if (sendCodeSeconds == 0) {
        ::KillTimer(m_hWnd, kSendCodeTimerId);
        if (btnPhoneCode) {
            btnPhoneCode->SetEnabled(true);
            btnPhoneCode->SetText(Utility::translate(L"%[send code]").c_str());
        }
    }
}

void LoginUI::DoPhoneLogin()
{
    LOG_INFO(L"");
    if (loginInfo.code.empty()) {
        ShowPhoneBox(Utility::translate(L"%[phone code is null]"), L"%[ok]", MessageBoxNotice);
        return;
    }
    if (loginInfo.mobile.size() != kPhoneDigits) {
        ShowPhoneBox(Utility::translate(L"%[phone number is wrong]"), L"%[ok]", MessageBoxNotice);
        return;
    }
    IPhoneService* phone = GetPhoneService(CKernel::instance());
    if (!phone) {
        LOG_ERROR(L"no phone service");
        return;
    }
    // One sign-in at a time: the page waits for this one's result, whatever it is.
    if (phoneSignInPending) {
        LOG_INFO(L"a phone sign-in is on its way: this one is dropped");
        return;
    }
    phoneSignInPending = true;
    setLoadStatus(true);
    phone->phoneLogin(loginInfo);
}

// The phone page is before the user: the login window is up, neither the lesson
// window nor a meeting stands in for it.
bool LoginUI::PhonePageShown() const
{
    return !phoneWindowShown && !IsMeetingRunning() && ::IsWindowVisible(m_hWnd);
}

bool LoginUI::OnSendPhoneCodeResult(void* data)
{
    const auto* result = static_cast<const PhoneResult*>(data);
    if (!result)
        return false;
    LOG_INFO(L"send-code reply " << (result->hasCode ? result->code : 0));
    if (!result->hasCode || result->code == 0)
        return true;
    // A failed sign-in by the stored token comes this way too.
    const bool byToken = tokenSignInPending;
    tokenSignInPending = false;
    // A failure of our own (no reply, a transport error, an HTTP status other than 200)
    // carries the HTTP library's word, which tells the user nothing: it goes to the log.
    const bool localFailure = result->code == static_cast<int>(IClient::kLocalFailure);
    if (localFailure)
        LOG_ERROR(L"send-code request failed: " << Utf8ToWide(result->error));
    if (!byToken && !PhonePageShown()) {
        // Too late: the user has moved on (the lesson window, a meeting). A box now
        // would stand over that window; the request has no more to say.
        LOG_INFO(L"send-code reply " << result->code << L" after the phone page was left: not shown");
        return true;
    }
    if (!byToken && (phoneSignInPending || joinPending)) {
        // A sign-in or a join waits: its own reply says what comes next. A box now
        // would run its modal loop under that reply, which opens the lesson window or
        // the meeting from inside it: the box would outlive the page, and its end would
        // leave the login window disabled when it came back.
        LOG_INFO(L"send-code reply " << result->code << L" while a " << (joinPending ? L"join" : L"sign-in")
                                     << L" waits: not shown: " << Utf8ToWide(result->error));
        return true;
    }
    const std::wstring error = localFailure ? Utility::translate(L"%[network connect time out,retry please!]")
                                            : Utf8ToWide(result->error);
    const std::weak_ptr<char> alive = lifetime.Watch();
    if (result->code == kNotRegistered)
        ShowPhoneBox(error, L"%[to regist]", MessageBoxRegister);
    else
        ShowPhoneBox(error, L"%[ok]", MessageBoxNotice);
    if (alive.expired())
        return true;
    // The loading state ends only when nothing else waits on it: a phone sign-in the
    // user started, or a join, ends it with its own reply.
    if (!phoneSignInPending && !joinPending)
        PostToWindow(WM_SET_LOAD_STATUS, 0);
    if (byToken)
        AskHeldUpdateOfferLater();  // the token's sign-in has ended
    return true;
}

bool LoginUI::OnPhoneLoginResult(void* data)
{
    const auto* result = static_cast<const PhoneResult*>(data);
    if (!result)
        return false;
    LOG_INFO(L"phone sign-in reply " << (result->hasCode ? L"with" : L"without") << L" code");
    if (result->hasCode) {
        // The sign-in (by the code, or by the remembered token) waits on until its window
        // is open: a code reply or an update question handled before then shows no box
        // for the window to open over.
        PostToWindow(WM_OPEN_PHONE_LOGIN_WINDOW);  // the page is freed there
        return false;
    }
    tokenSignInPending = false;
    phoneSignInPending = false;
    const std::weak_ptr<char> alive = lifetime.Watch();
    ShowPhoneBox(Utility::translate(L"%[phone code is wrong]"), L"%[ok]", MessageBoxNotice);
    if (alive.expired())
        return false;
    setLoadStatus(false);  // after the box: the user may try again
    AskHeldUpdateOfferLater();
    return false;
}

// ---------------------------------------------------------------------------------
// The phone window
// ---------------------------------------------------------------------------------

void LoginUI::ShowPhoneWindow(bool show)
{
    if (phoneLoginWnd && ::IsWindow(phoneLoginWnd->GetWindowHandle()))
        phoneLoginWnd->ShowNative(show, true);
    if (show)
        AskHeldUpdateOfferLater();  // the user's window is back
}

void LoginUI::MirrorLoadStatusToPhoneWindow(bool loading)
{
    if (phoneLoginWnd && ::IsWindow(phoneLoginWnd->GetWindowHandle()))
        phoneLoginWnd->setLoadStatus(loading);
}

void LoginUI::OpenPhoneLoginWindow()
{
    LOG_INFO(L"");
    phoneSignInPending = false;
    tokenSignInPending = false;
    if (phoneLoginWnd) {
        // Replaced: its end must not count as the user closing the phone window.
        LoginPhoneUI* old = phoneLoginWnd;
        phoneLoginWnd = nullptr;
        old->windowEvent -= MakeDelegate(this, &LoginUI::OnPhoneWindowEvent);
        RetirePhoneWindow(old);
        old->RequestClose(1);
    }
    VisibleLoginPage(false);

    auto* window = new LoginPhoneUI(this);
    phoneLoginWnd = window;
    phoneWindowShown = true;
    window->windowEvent += MakeDelegate(this, &LoginUI::OnPhoneWindowEvent);
    if (!window->CreateNativeWindow(nullptr, Utility::translate(L"%[velmora]").c_str(), 0x96C80000, WS_EX_WINDOWEDGE)) {
        LOG_ERROR(L"phone window not created");
        phoneLoginWnd = nullptr;
        phoneWindowShown = false;
        delete window;
        VisibleLoginPage(true);
        PostToWindow(WM_SET_LOAD_STATUS, 0);
        return;
    }
    window->SetWindowIcon(kAppIcon);
    window->CenterOnOwner();
    VisibleLoginPage(true);
    // The sign-in that led here has ended: a held update question stands over this window.
    setLoadStatus(false);
    AskHeldUpdateOfferLater();
}

// The current phone window's native window is gone (its final message is running).
bool LoginUI::OnPhoneWindowEvent(void*)
{
    LoginPhoneUI* window = phoneLoginWnd;
    phoneLoginWnd = nullptr;
    if (window) {
        window->windowEvent -= MakeDelegate(this, &LoginUI::OnPhoneWindowEvent);
        RetirePhoneWindow(window);
    }
    const std::string token = Utility::getValue<std::string>("token", "");
    if (!token.empty()) {
        LOG_INFO(L"phone window closed while signed in: the program ends");
        OnCloseAsked();  // a join that waited does not start meanwhile
        RequestClose(1);
        return true;
    }
    LOG_INFO(L"phone user signed out");
    phoneWindowShown = false;
    // The code went with the sign-in; the edit shows its prompt again.
    if (editPhoneCode) {
        editTexts[editPhoneCode] = std::wstring();
        colorfulEdit(editPhoneCode);
    }
    VisibleLoginPage(true);
    PostToWindow(WM_SET_LOAD_STATUS, 0);
    return true;
}

// Read as the close arrives: a log-out forgets the token before it closes the window.
void LoginUI::OnPhoneWindowCloseArrived(const LoginPhoneUI* window)
{
    if (window && window == phoneLoginWnd && !Utility::getValue<std::string>("token", "").empty())
        OnCloseAsked();
}

void LoginUI::OnPhoneWindowCloseDropped(const LoginPhoneUI* window)
{
    if (window && window == phoneLoginWnd)
        TakeBackCloseAsked();
}

// A replaced phone window's end: only its object is freed.
bool LoginUI::OnRetiredPhoneWindowEvent(void*)
{
    PostToWindow(WM_FREE_PHONE_WINDOWS);
    return true;
}

// The object is freed once its final message has returned, never inside it.
void LoginUI::RetirePhoneWindow(LoginPhoneUI* window)
{
    window->windowEvent += MakeDelegate(this, &LoginUI::OnRetiredPhoneWindowEvent);
    retiredPhoneWnds.push_back(window);
    PostToWindow(WM_FREE_PHONE_WINDOWS);
}

void LoginUI::FreeFinishedPhoneWindows()
{
    for (auto it = retiredPhoneWnds.begin(); it != retiredPhoneWnds.end();) {
        if ((*it)->IsFinished()) {
            delete *it;
            it = retiredPhoneWnds.erase(it);
        } else {
            ++it;
        }
    }
}

// This window goes: phone windows still up go with it, silently.
void LoginUI::ReleasePhoneWindows()
{
    if (phoneLoginWnd) {
        phoneLoginWnd->windowEvent -= MakeDelegate(this, &LoginUI::OnPhoneWindowEvent);
        retiredPhoneWnds.push_back(phoneLoginWnd);
        phoneLoginWnd = nullptr;
    }
    for (LoginPhoneUI* window : retiredPhoneWnds) {
        window->windowEvent -= MakeDelegate(this, &LoginUI::OnRetiredPhoneWindowEvent);
        if (!window->IsFinished() && ::IsWindow(window->GetWindowHandle()))
            ::DestroyWindow(window->GetWindowHandle());
        delete window;
    }
    retiredPhoneWnds.clear();
}
