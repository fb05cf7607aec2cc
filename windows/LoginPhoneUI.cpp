// LoginPhoneUI: the phone user's lesson window. UI thread only; owned by the login
// window, which frees it after its final event.
#include "windows/LoginPhoneUI.h"

#include <cwchar>
#include <cwctype>

#include "kernel/CKernel.h"
#include "services/Client.h"
#include "services/PhoneService.h"
#include "ui_framework/controls/CButtonUI.h"
#include "ui_framework/controls/CCheckBoxUI.h"
#include "ui_framework/controls/CEditUI.h"
#include "ui_framework/controls/CLabelUI.h"
#include "ui_framework/controls/COptionUI.h"
#include "ui_framework/controls/CVerticalLayoutUI.h"
#include "ui_framework/core/CDelegate.h"
#include "ui_framework/core/CSkinManager.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Url.h"
#include "utils/Utility.h"
#include "windows/DetailDialog.h"
#include "windows/EditComboxUI.h"
#include "windows/GifLoadingUI.h"
#include "windows/LoginPhonePeriodUI.h"
#include "windows/LoginUI.h"
#include "windows/MeetingHistory.h"
#include "windows/MessageBoxUI.h"

using namespace SkinUI;

namespace {

constexpr UINT kLoadingFrameMs = 60;
// Made hidden, as the login window's child windows are: the arrow shows the history
// drop-down and a wait shows the spinner. Made visible and hidden once made, each would
// count as shown for as long as its making takes, though no one had opened it.
constexpr DWORD kChildStyle = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;

template <class T>
T* FindAs(CSkinManager& manager, const wchar_t* name)
{
    return dynamic_cast<T*>(manager.FindControlByName(name));
}

// The first character of a text (two units for a surrogate pair); empty for none.
std::wstring FirstCharacter(const std::wstring& text)
{
    if (text.empty())
        return text;
    const bool pair = text[0] >= 0xD800 && text[0] <= 0xDBFF && text.size() > 1;
    return text.substr(0, pair ? 2 : 1);
}

std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string OriginOf(const Url& url)
{
    std::string port = url.GetPort();
    if (port.empty())
        port = url.GetScheme() == "https" ? "443" : "80";
    return url.GetScheme() + "://" + Lower(url.GetHost()) + ":" + port;
}

std::string ClientBase()
{
    auto* client = dynamic_cast<Client*>(GetClientService(CKernel::instance()));
    return client ? client->GetBaseUrl() : std::string();
}

}  // namespace

bool LoginPhoneUI::CheckPageAddress(const std::string& address, std::string* url)
{
    url->clear();
    if (address.empty())
        return false;
    for (unsigned char c : address)
        if (c < 0x20 || c == 0x7F || c == '\\' || c == ' ')
            return false;
    std::string absolute = address;
    const size_t colon = address.find(':');
    const size_t slash = address.find('/');
    const bool hasScheme = colon != std::string::npos && (slash == std::string::npos || colon < slash);
    if (!hasScheme) {
        // Relative: behind the back end's base; "//host" would leave it.
        if (address.compare(0, 2, "//") == 0)
            return false;
        const std::string base = ClientBase();
        if (base.empty())
            return false;
        size_t start = 0;
        while (start < address.size() && address[start] == '/')
            ++start;
        absolute = base + address.substr(start);
    }
    Url parsed;
    if (!parsed.Parse(absolute))
        return false;
    if (parsed.GetScheme() == "http") {
        Url base;
        const bool ownOrigin = base.Parse(ClientBase()) && OriginOf(base) == OriginOf(parsed);
        if (!ownOrigin && !Url::IsLoopbackHost(parsed.GetHost()))
            return false;
    } else if (parsed.GetScheme() != "https") {
        return false;
    }
    *url = absolute;
    return true;
}

LoginPhoneUI::LoginPhoneUI(LoginUI* ownerWindow) : owner(ownerWindow)
{
    SetShadow(true, false);
}

// The programme dialog, a window of its own, has been closed at the final message.
LoginPhoneUI::~LoginPhoneUI()
{
    if (historyCombo) {
        // A child window: gone with this window already; the object is ours.
        if (::IsWindow(historyCombo->GetWindowHandle()))
            ::DestroyWindow(historyCombo->GetWindowHandle());
        delete historyCombo;
        historyCombo = nullptr;
    }
    if (loadingWnd) {
        if (::IsWindow(loadingWnd->GetWindowHandle()))
            ::DestroyWindow(loadingWnd->GetWindowHandle());
        delete loadingWnd;
        loadingWnd = nullptr;
    }
}

LPCWSTR LoginPhoneUI::GetWndClassName() const
{
    return L"login_phone";
}

CUiString LoginPhoneUI::GetLayoutFileName()
{
    return CUiString(L"skin/login_phone_ui.xml");
}

void LoginPhoneUI::OnFinalMessage(HWND hwnd)
{
    BaseWindow::OnFinalMessage(hwnd);
    if (historyCombo)
        historyCombo->selectionEvent -= MakeDelegate(this, &LoginPhoneUI::OnSelectedHistory);
    // The programme page belongs to this window's user: it goes with the window.
    if (detailDialog) {
        detailDialog->Close();
        detailDialog.reset();
    }
    windowEvent.Fire(nullptr);
    finished = true;
}

// While the user is signed in this close ends the program. It counts as asked as it
// arrives, before a box it waits for (one this window owns) is ended as its Cancel: that
// Cancel must not start what a question's Cancel starts while the program goes on (a
// download in the background). A box of another window does not hold this close back:
// the login window's close that follows waits for it.
LRESULT LoginPhoneUI::OnWmClose(UINT message, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (owner)
        owner->OnPhoneWindowCloseArrived(this);
    return BaseWindow::OnWmClose(message, wParam, lParam, handled);
}

void LoginPhoneUI::OnCloseDropped()
{
    if (owner)
        owner->OnPhoneWindowCloseDropped(this);
}

LRESULT LoginPhoneUI::ProcessMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CloseHistoryOnPress(message, lParam);
    return BaseWindow::ProcessMessage(message, wParam, lParam);
}

// As in the login window: a press of the left button on this window, on a control or on
// a plain area (a press outside the client area for the system), closes the history as a
// click beside a pop-up does. The drop-down is a child window: a press in it is its own.
// A press on the arrow leaves it to the arrow's click, which closes it (closed at the
// press, the click would open it again). Only a press counts, never a hit test made while
// the button is down: the window is hit-tested without a click on it, as the pointer
// leaves it for the drop-down, and a quick click on a row closed the history under it.
void LoginPhoneUI::CloseHistoryOnPress(UINT message, LPARAM lParam)
{
    CControlUI* pressed = nullptr;
    if (!IsLeftPress(message, lParam, pressed))
        return;
    if (editArrow && pressed != editArrow)
        editArrow->Select(false, true);
}

// ---------------------------------------------------------------------------------
// Filling the window
// ---------------------------------------------------------------------------------

void LoginPhoneUI::InitWindow()
{
    LOG_INFO(L"");
    // The title band's buttons (log-out, minimise, close) are the first tab stops: a key
    // pressed as the window opens presses none of them. A click puts the caret in an edit.
    OpenWithoutFocus();
    PhoneLoginResult result;
    if (IPhoneService* phone = GetPhoneService(CKernel::instance()))
        result = phone->getPhoneLoginResult();

    checkMeetingVbg = FindAs<CCheckBoxUI>(m_manager, L"check_meeting_vbg");
    checkCloseAudio = FindAs<CCheckBoxUI>(m_manager, L"check_close_audio");
    checkCloseCamara = FindAs<CCheckBoxUI>(m_manager, L"check_close_camara");
    editArrow = FindAs<CCheckBoxUI>(m_manager, L"edit_arrow");
    editMeetingNumber = FindAs<CEditUI>(m_manager, L"edit_meeting_number");
    editDisName = FindAs<CEditUI>(m_manager, L"edit_disname");
    btnLogout = FindAs<CButtonUI>(m_manager, L"btn_logout");
    btnJoin = FindAs<CButtonUI>(m_manager, L"btn_join");
    btnHead = FindAs<CButtonUI>(m_manager, L"btn_head");
    btnClose = FindAs<CButtonUI>(m_manager, L"btn_close");
    btnMin = FindAs<CButtonUI>(m_manager, L"btn_min");
    boxAgenda = FindAs<CVerticalLayoutUI>(m_manager, L"box_agenda");
    boxPeriod = FindAs<CVerticalLayoutUI>(m_manager, L"box_period");
    boxNoPeriod = FindAs<CVerticalLayoutUI>(m_manager, L"box_noperiod");
    optToday = FindAs<COptionUI>(m_manager, L"opt_today");
    optTotal = FindAs<COptionUI>(m_manager, L"opt_total");
    labelVbg = FindAs<CLabelUI>(m_manager, L"label_vbg");
    labelAudio = FindAs<CLabelUI>(m_manager, L"label_audio");
    labelVideo = FindAs<CLabelUI>(m_manager, L"label_video");

    for (CControlUI* edit : std::initializer_list<CControlUI*>{editMeetingNumber, editDisName})
        if (edit)
            editTexts[edit] = std::wstring();

    // The store answers the default for a history it cannot read as a list.
    const Utility::StringPairList history = Utility::getValue<Utility::StringPairList>("history", {});
    if (!history.empty() && !history.front().first.empty()) {
        inputMeetingNumber(Utf8ToWide(history.front().first), editMeetingNumber);
        colorfulEdit(editMeetingNumber);
    }

    const std::wstring fullName = Utf8ToWide(result.realname);
    const std::wstring hospital = Utf8ToWide(result.hospitalname);
    defaultName = !fullName.empty() && !hospital.empty() ? fullName + L"-" + hospital : fullName + hospital;
    if (editDisName) {
        editTexts[editDisName] = defaultName;
        editDisName->SetText(defaultName.c_str());
        colorfulEdit(editDisName);
    }

    if (checkMeetingVbg)
        checkMeetingVbg->Select(Utility::getValue<bool>("usemeetingvbg", true), true);
    if (checkCloseAudio)
        checkCloseAudio->Select(Utility::getValue<bool>("closeaudio", false), true);
    if (checkCloseCamara)
        checkCloseCamara->Select(Utility::getValue<bool>("closecamara", true), true);

    if (btnHead)
        btnHead->SetText(FirstCharacter(fullName).c_str());

    int index = 0;
    for (const AgendaPeriodInfo& period : result.periods) {
        if (boxPeriod)
            boxPeriod->SetVisible(true);
        if (boxNoPeriod)
            boxNoPeriod->SetVisible(false);
        AddPeriod(period, index++);
    }
}

LoginPhonePeriodUI* LoginPhoneUI::AddPeriod(AgendaPeriodInfo period, int index)
{
    if (!boxPeriod)
        return nullptr;
    auto* card = new LoginPhonePeriodUI(period, index);
    boxPeriod->AddChild(card);
    periods.push_back(std::move(period));
    totalLessonCount += card->GetLessonCount();
    if (card->IsToday()) {
        if (optToday)
            optToday->SetVisible(true);
        if (optTotal)
            optTotal->SetEnabled(true);
        todayLessonCount += card->GetLessonCount();
    }
    return card;
}

void LoginPhoneUI::OnWindowInit()
{
    LOG_INFO(L"windowinit");
    ScaleControls();
    ShowShadow(true);

    for (CLabelUI* label : {labelVbg, labelAudio, labelVideo})
        FitLabelWidth(label);

    if (CControlUI* version = m_manager.FindControlByName(L"text_version")) {
        std::wstring text = Utility::translate(version->GetText().GetData());
        text += Utf8ToWide(LoginUI::kClientVersion);
        version->SetText(text.c_str());
    }

    loadingWnd = new GifLoadingUI(GetScale(), m_hWnd, kLoadingFrameMs);
    loadingWnd->CreateNativeWindow(m_hWnd, L"loading", kChildStyle, WS_EX_WINDOWEDGE);

    SetTabCount(optToday, todayLessonCount);
    SetTabCount(optTotal, totalLessonCount);
    ShowCards(todayLessonCount > 0);

    if (!historyCombo)
        MakeHistoryCombo();
}

// The history drop-down, a child window made hidden; the arrow shows it.
void LoginPhoneUI::MakeHistoryCombo()
{
    historyCombo = new EditComboxUI(GetScale());
    if (!historyCombo->CreateNativeWindow(m_hWnd, L"login_combox", kChildStyle, WS_EX_WINDOWEDGE)) {
        LOG_ERROR(L"history drop-down not created, error " << ::GetLastError());
        delete historyCombo;
        historyCombo = nullptr;
        return;
    }
    historyCombo->SetHistory(Utility::getValue<Utility::StringPairList>("history", {}));
    historyCombo->selectionEvent += MakeDelegate(this, &LoginPhoneUI::OnSelectedHistory);
}

// Shown, the drop-down lists the history as it is now and hangs from the number
// edit's bottom-left corner as the edit is laid out (a layout still due runs first).
// The keyboard goes to the number edit, as in the login window.
void LoginPhoneUI::ShowHistoryCombo(bool show)
{
    if (!historyCombo)
        return;
    if (show) {
        historyCombo->SetHistory(Utility::getValue<Utility::StringPairList>("history", {}));
        if (editMeetingNumber) {
            if (!m_manager.IsInPaint())
                ::UpdateWindow(m_hWnd);
            historyCombo->HangBelow(editMeetingNumber->GetBounds());
        }
    }
    historyCombo->ShowNative(show, true);
    if (show && editMeetingNumber)
        m_manager.SetFocusControl(editMeetingNumber, true);
}

void LoginPhoneUI::CloseHistoryCombo()
{
    if (editArrow && editArrow->IsSelected())
        editArrow->Select(false, false);
    ShowHistoryCombo(false);
}

// Escape closes an open history drop-down, as in the login window; the keyboard stays
// in the number edit.
LRESULT LoginPhoneUI::HandleDefaultKey(WPARAM key)
{
    if (key == VK_ESCAPE && historyCombo && historyCombo->IsOpen()) {
        CloseHistoryCombo();
        return 1;
    }
    return BaseWindow::HandleDefaultKey(key);
}

// "(n)" of the tab's text becomes the count; a language text without the bracket
// gets "(count)" put behind it, so that the count shows in every language.
void LoginPhoneUI::SetTabCount(COptionUI* option, int count)
{
    if (!option)
        return;
    std::wstring text = Utility::translate(option->GetText().GetData());
    const size_t open = text.find(L'(');
    if (open != std::wstring::npos && open + 1 < text.size())
        text.replace(open + 1, 1, std::to_wstring(count));
    else
        text += L"(" + std::to_wstring(count) + L")";
    option->SetText(text.c_str());
}

void LoginPhoneUI::ShowCards(bool todayOnly)
{
    if (!boxPeriod)
        return;
    for (int i = 0; i < boxPeriod->GetChildCount(); ++i) {
        CControlUI* child = boxPeriod->GetChildAt(i);
        auto* card = child ? static_cast<LoginPhonePeriodUI*>(child->QueryInterfaceByName(LoginPhonePeriodUI::kCardClass))
                           : nullptr;
        if (card)
            card->SetVisible(!todayOnly || card->IsToday());
    }
}

void LoginPhoneUI::FitLabelWidth(CLabelUI* label)
{
    if (!label)
        return;
    TranslateText(label);
    std::wstring text = label->GetText().GetData();
    for (const wchar_t* mark : {L"%{", L"}"}) {
        for (size_t at = text.find(mark); at != std::wstring::npos; at = text.find(mark))
            text.erase(at, wcslen(mark));
    }
    if (text.empty() || !std::iswdigit(text[0]))
        return;
    const int id = _wtoi(text.c_str());
    const wchar_t* language = CSkinManager::GetLanguageText(id);
    if (!language || !*language) {
        LOG_INFO(L"no language text " << id << L": label keeps its width");
        return;
    }
    HDC dc = ::GetDC(m_hWnd);
    HFONT font = m_manager.GetFontHandle(label->GetFont());
    int width = 0;
    int height = 0;
    const bool measured = dc && Utility::measureText(&dc, &font, WideToUtf8(language), &width, &height);
    if (dc)
        ::ReleaseDC(m_hWnd, dc);
    if (measured && width > 0)
        label->SetFixedWidth(width);
}

// ---------------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------------

void LoginPhoneUI::Notify(tagTNotifyUI& msg)
{
    CControlUI* sender = msg.pSender;
    if (msg.sType == L"windowinit") {
        OnWindowInit();
    } else if (msg.sType == L"click") {
        if (sender)
            OnClick(sender);
    } else if (msg.sType == L"textchanged") {
        if (!sender)
            return;
        if (sender == editMeetingNumber)
            inputMeetingNumber(sender->GetText().GetData(), sender);
        else
            editTexts[sender] = sender->GetText().GetData();
    } else if (msg.sType == L"setfocus") {
        if (sender && wcscmp(sender->GetClassTag(), L"Edit") == 0 && EnteredText(sender).empty())
            sender->SetText(L"");
    } else if (msg.sType == L"killfocus") {
        if (sender && wcscmp(sender->GetClassTag(), L"Edit") == 0)
            colorfulEdit(sender);
        // As in the login window: the history closes when the keyboard leaves the
        // number edit (a press on the arrow is the arrow's).
        if (sender && sender == editMeetingNumber && historyCombo &&
            ::IsWindowVisible(historyCombo->GetWindowHandle()) && m_manager.GetClickControl() != editArrow)
            CloseHistoryCombo();
    } else if (msg.sType == L"selectchanged") {
        if (sender && sender == editArrow)
            ShowHistoryCombo(editArrow->IsSelected());
    }
}

void LoginPhoneUI::OnClick(CControlUI* sender)
{
    const CUiString name = sender->GetName();
    if (sender == btnLogout) {
        Utility::setValue<std::string>("token", "");
        RequestClose(1);
    } else if (name == L"btn_join_period") {
        JoinPeriod(sender);
    } else if (name == L"btn_detail_period") {
        OpenProgramme(sender);
    } else if (sender == btnJoin) {
        ManualJoin();
    } else if (sender == optToday) {
        ShowCards(true);
    } else if (sender == optTotal) {
        ShowCards(false);
    } else if (sender == btnClose) {
        RequestClose(1);
    } else if (sender == btnMin) {
        ::SendMessageW(m_hWnd, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    }
}

const AgendaPeriodInfo* LoginPhoneUI::PeriodOf(CControlUI* button) const
{
    const UINT_PTR index = button->GetTag();
    if (index >= periods.size()) {
        LOG_ERROR(L"card button without a period: " << index);
        return nullptr;
    }
    return &periods[index];
}

void LoginPhoneUI::JoinPeriod(CControlUI* button)
{
    const AgendaPeriodInfo* period = PeriodOf(button);
    if (!period)
        return;
    setLoadStatus(true);
    std::wstring name = EnteredText(editDisName);
    if (name.empty())
        name = defaultName;
    joinMeeting(period->roomNumber, WideToUtf8(name), period->roomPassword);
}

void LoginPhoneUI::OpenProgramme(CControlUI* button)
{
    const AgendaPeriodInfo* period = PeriodOf(button);
    if (!period)
        return;
    std::string url;
    if (!CheckPageAddress(period->programUrl, &url)) {
        LOG_ERROR(L"programme page refused");
        ShowBox(L"%[address not allowed]");
        return;
    }
    // In the program's own web dialog, never the system's browser: the page then runs
    // under the web panel's origin rules. One dialog at a time.
    if (detailDialog)
        detailDialog->Close();
    detailDialog = DetailDialog::Open(url, GetScale());
    if (!detailDialog)
        LOG_ERROR(L"programme dialog not opened");
}

void LoginPhoneUI::ManualJoin()
{
    setLoadStatus(true);
    const std::wstring number = Utility::unformatNumber(EnteredText(editMeetingNumber));
    if (number.empty()) {
        setLoadStatus(false);
        ShowBox(L"%[meeting number or name is null]");
        return;
    }
    std::wstring name = EnteredText(editDisName);
    if (name.empty())
        name = defaultName;
    const std::string channel = WideToUtf8(number);
    joinMeeting(channel, WideToUtf8(name), MeetingHistory::SavedPassword(channel));
}

void LoginPhoneUI::joinMeeting(const std::string& number, const std::string& name, const std::string& password)
{
    if (!owner)
        return;
    const bool closeCamera = checkCloseCamara && checkCloseCamara->IsSelected();
    const bool closeAudio = checkCloseAudio && checkCloseAudio->IsSelected();
    const bool useVbg = checkMeetingVbg && checkMeetingVbg->IsSelected();
    // Left open, the drop-down would stay over the window through the meeting.
    CloseHistoryCombo();
    setLoadStatus(true);
    owner->JoinAsAsked([&](LoginInfo& info) {
        info.channelNum = number;
        info.meetingPassword = password;
        info.displayName = name;
        info.adminPassword.clear();
        info.userType = 0;
        info.closeCamera = closeCamera;
        info.closeAudio = closeAudio;
        info.useMeetingVbg = useVbg;
    });
}

void LoginPhoneUI::ShowBox(const wchar_t* textKey)
{
    MessageBoxUI::Run(m_hWnd, Utility::translate(L"%[info]"), Utility::translate(textKey),
                      Utility::translate(L"%[ok]"), MessageBoxNotice);
}

void LoginPhoneUI::setLoadStatus(bool loading)
{
    const bool enabled = !loading;
    for (CControlUI* button : FindControlsOfClass(L"Button"))
        button->SetEnabled(enabled);
    for (CControlUI* control : std::initializer_list<CControlUI*>{editMeetingNumber, editDisName, checkMeetingVbg,
                                                                  checkCloseAudio, checkCloseCamara})
        if (control)
            control->SetEnabled(enabled);
    if (loadingWnd) {
        if (loading)
            loadingWnd->StartLoading();
        else
            loadingWnd->StopLoading();
    }
}

// ---------------------------------------------------------------------------------
// The number and name edits
// ---------------------------------------------------------------------------------

std::wstring LoginPhoneUI::EnteredText(CControlUI* edit) const
{
    auto it = editTexts.find(edit);
    return it == editTexts.end() ? std::wstring() : it->second;
}

void LoginPhoneUI::colorfulEdit(CControlUI* edit)
{
    auto it = editTexts.find(edit);
    if (!edit || it == editTexts.end())
        return;
    auto* label = dynamic_cast<CLabelUI*>(edit);
    if (!it->second.empty()) {
        if (label)
            label->SetTextColor(LoginUI::kEnteredColor);
        return;
    }
    const wchar_t* prompt = edit == editMeetingNumber ? L"%[please input meeting number]"
                            : edit == editDisName     ? L"%[please input your name and company]"
                                                      : L"";
    edit->SetText(Utility::translate(prompt).c_str());
    if (label)
        label->SetTextColor(LoginUI::kPromptColor);
}

// As in the login window, every text goes through the digit rule: the edit never
// shows one number while the join reads another.
void LoginPhoneUI::inputMeetingNumber(std::wstring text, CControlUI* edit)
{
    if (!edit)
        return;
    const std::wstring grouped = takeNumberID(text, edit);
    if (grouped != text) {
        edit->SetText(grouped.c_str());
        if (auto* box = dynamic_cast<CEditUI*>(edit)) {
            const int length = static_cast<int>(grouped.size());
            box->SetSelection(length, length);
        }
    }
}

std::wstring LoginPhoneUI::takeNumberID(std::wstring text, CControlUI* edit)
{
    const std::wstring digits = Utility::unformatNumber(text);
    if (digits == Utility::unformatNumber(EnteredText(edit)))
        return text;
    const std::wstring grouped = LoginPhonePeriodUI::FormatMeetingNumber(WideToUtf8(digits));
    editTexts[edit] = grouped;
    return grouped;
}

bool LoginPhoneUI::OnSelectedHistory(void* data)
{
    const auto* number = static_cast<const std::wstring*>(data);
    inputMeetingNumber(number ? *number : std::wstring(), editMeetingNumber);
    colorfulEdit(editMeetingNumber);
    if (editArrow)
        editArrow->Select(false, true);
    return false;
}
