// MeetingWarp: the web page's commands through the script bridge, the page functions
// the companion calls, and the page's hint and web dialog. Argument values of the wrong
// type read as the key's default; numbers from pages are kept within sane ranges. UI
// thread only.
#include "meeting/MeetingWarp.h"

#include <climits>

#include "kernel/CKernel.h"
#include "meeting/CompanionPage.h"
#include "meeting/MeetingDialogUI.h"
#include "meeting/MeetingHintUI.h"
#include "meeting/sCmdParam.h"
#include "ui_framework/core/CDelegate.h"
#include "services/LoginInfo.h"
#include "sdk/MeetingApp.h"
#include "services/RoomService.h"
#include "utils/Log.h"
#include "utils/Utility.h"

namespace {

// Shared by the hint and the page dialog, both created without a parent window; the dialog alone
// adds WS_EX_TOPMOST at creation.
constexpr DWORD kPopupStyle = WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;

// The longest a page may ask a hint to stay (a day) and the largest dialog page side.
constexpr int kMaxHintSeconds = 24 * 60 * 60;
constexpr int kMaxDialogSide = 10000;

// Argument readers: a missing key, a null, or a value of another type give the default.
std::string TextArg(const nlohmann::json& args, const char* key, const std::string& fallback)
{
    if (!args.is_object())
        return fallback;
    auto it = args.find(key);
    // Numbers and booleans are not turned into text: a "title" of 5 gives the fallback, while an
    // empty string counts as given and is returned as it is.
    return it != args.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool HasNumber(const nlohmann::json& args, const char* key)
{
    if (!args.is_object())
        return false;
    auto it = args.find(key);
    return it != args.end() && it->is_number();
}

// A whole number within [low, high]; fractions are cut toward zero.
long long NumberArg(const nlohmann::json& args, const char* key, long long fallback, long long low, long long high)
{
    // The fallback goes back without being held to [low, high], so a caller passes a default that
    // already fits.
    if (!HasNumber(args, key))
        return fallback;
    // at() finds the key here, because HasNumber has just seen it in an object.
    const nlohmann::json& v = args.at(key);
    long long value = fallback;
    // The unsigned test has to come first: is_number_integer() is also true for unsigned values,
    // and reading one above LLONG_MAX as signed would turn it negative. Here it becomes LLONG_MAX
    // and is then cut to the upper limit.
    if (v.is_number_unsigned()) {
        const auto u = v.get<unsigned long long>();
        value = u > static_cast<unsigned long long>(LLONG_MAX) ? LLONG_MAX : static_cast<long long>(u);
    } else if (v.is_number_integer()) {
        value = v.get<long long>();
    } else {
        const double d = v.get<double>();
        // Only NaN differs from itself; it has no place in the range, so it counts as a missing
        // number.
        if (!(d == d))
            return fallback;
        // Casting a double outside the range of long long is undefined, so the ends are caught
        // first; 9.0e18 lies just under 2^63 (about 9.22e18). In between, 2.9 becomes 2 and -2.9
        // becomes -2.
        value = d >= 9.0e18 ? LLONG_MAX : d <= -9.0e18 ? LLONG_MIN : static_cast<long long>(d);
    }
    // With a range of 0 to 10000, a width of 20000 gives 10000 and -5 gives 0.
    return value < low ? low : value > high ? high : value;
}

}  // namespace

// The call is dropped without a word when the web panel window is gone, so callers need no check
// of their own.
void MeetingWarp::CallPage(const char* function, const nlohmann::json& value)
{
    if (WebWindow* web = m_pWebWindow.Get())
        web->CallJs(function, value, std::string(), std::string());
}

// Picks the command by its name and runs it at once on the UI thread. Only a null param gives
// false; unknown names and commands that throw are logged and still give true.
bool MeetingWarp::OnJsCall(void* param)
{
    LOG_INFO(L"");
    if (!param)
        return false;
    const sCmdParam& call = *static_cast<const sCmdParam*>(param);
    const std::string& name = call.name;
    const nlohmann::json& args = call.params;
    std::string argsText;
    try {
        // The text is for the debug output only. The replace handler swaps invalid UTF-8 for a
        // substitute character where dump() would otherwise throw.
        argsText = args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    } catch (const std::exception&) {
        argsText = "?";
    }
    ::OutputDebugStringW((L"OnJsCall: " + Utf8ToWide(name) + L":\r\n" + Utf8ToWide(argsText) + L"\n").c_str());

    MeetingApp* app = MeetingApp::GetInstance();
    IRoomService* room = GetRoomService(CKernel::instance());
    try {
        if (name == "openHint") {
            OpenHint(TextArg(args, "title", ""), TextArg(args, "content", ""), TextArg(args, "position", ""),
                     static_cast<int>(NumberArg(args, "seconds", 120, 0, kMaxHintSeconds)));
        } else if (name == "closeDialog") {
            CloseDialog();
        } else if (name == "openDialog") {
            // The page's words "right" and "center" are mapped to position codes; any other text
            // goes through unchanged, and a missing position means "RB".
            std::string position = TextArg(args, "position", "RB");
            if (position == "right")
                position = "RB";
            else if (position == "center")
                position = "C";
            OpenDialog(TextArg(args, "appUrl", ""), position,
                       static_cast<int>(NumberArg(args, "width", 0, 0, kMaxDialogSide)),
                       static_cast<int>(NumberArg(args, "height", 0, 0, kMaxDialogSide)));
        } else if (name == "setSpeakerTime") {
            // Missing minutes count as 15, but a given 0 leaves the speaker time alone. Fractions
            // are cut first, so 0.5 is ignored too. The full range is let in here, which leaves
            // large values to MinutesToSeconds.
            const long long minutes = NumberArg(args, "minutes", 15, LLONG_MIN, LLONG_MAX);
            if (minutes != 0)
                SetSpeakerTime(CountdownState::MinutesToSeconds(minutes));
        } else if (name == "resetCountDown") {
            // Negative minutes give a negative count, which takes the speaker time.
            const long long minutes = NumberArg(args, "minutes", 15, LLONG_MIN, LLONG_MAX);
            // Unlike setSpeakerTime, 0 is acted on here. The sign is tested after the cut, so -0.5
            // counts as 0, not as negative.
            ResetCountdownTime(minutes < 0 ? -1 : CountdownState::MinutesToSeconds(minutes) + 1);
        } else if (name == "addBB") {
        } else if (name == "setBGVirtual") {
            app->SetBGImg(Utility::getVirtualBgDirUtf8() + "test.jpg", true);
        } else if (name == "addBgImg") {
            // The room service stores the download under a safe file name of its own.
            const std::string url = TextArg(args, "url", "");
            if (room && !url.empty())
                room->downloadBackground(url, "none");
        } else if (name == "setBGImg") {
            const std::string url = TextArg(args, "url", "");
            // Differs from addBgImg only in the method, which here comes from the page and there
            // is fixed to "none". Both do nothing without a room service or a url.
            if (room && !url.empty())
                room->downloadBackground(url, TextArg(args, "method", ""));
        } else if (name == "saveLog") {
        } else if (name == "getCountDown") {
            CallPage("updateCountDown", nlohmann::json{{"seconds", 0}});
        } else if (name == "sendPeriodInfo") {
        } else if (name == "closeVirtualBg") {
            // The saved background must be read before the next line overwrites it, since it is
            // what gets set below.
            const std::string myVbg = Utility::getValue<std::string>("my_vbg", "");
            Utility::setValue<std::string>("my_vbg", "");
            app->SetBGImg(myVbg, false);
        } else if (name == "openVirtualBg") {
            // Order of choice: the path held in m_sVbgPath, then the saved "my_vbg", then "Blur".
            // Only the first is passed with true.
            if (!m_sVbgPath.empty()) {
                app->SetBGImg(m_sVbgPath, true);
            } else {
                const std::string myVbg = Utility::getValue<std::string>("my_vbg", "");
                app->SetBGImg(myVbg.empty() ? std::string("Blur") : myVbg, false);
            }
        } else if (name == "openHardwareEncode") {
            app->SetHardwareEncode(true);
        } else if (name == "closeHardwareEncode") {
            app->SetHardwareEncode(false);
        } else {
            LOG_INFO("unknown page command " << name.c_str());
        }
    } catch (const std::exception& e) {
        // Exceptions end here, so a failing command does not throw into the caller that delivered
        // the event.
        LOG_ERROR("page command " << name.c_str() << " failed: " << e.what());
    }
    return true;
}

void MeetingWarp::OpenHint(const std::string& title, const std::string& content, const std::string& position,
                           int seconds)
{
    // One hint at a time: the earlier one is closed before its handle is replaced below.
    m_pHintWnd.Close(1);
    auto* hint = new MeetingHintUI();  // frees itself with its window
    if (!hint->CreateNativeWindow(nullptr, L"hint", kPopupStyle, WS_EX_WINDOWEDGE)) {
        // Without a native window nothing would trigger the hint's own clean-up, so it is deleted
        // by hand; after a successful creation it must not be.
        delete hint;
        return;
    }
    m_pHintWnd = WindowRef<MeetingHintUI>(hint);
    hint->SetContent(title, content, seconds);
    hint->SetPosition(position);
}

// Can be called with no dialog open. The handle is let go even when there is no native window to
// close; the object is not deleted here.
void MeetingWarp::CloseDialog()
{
    if (WebWindow* dialog = m_pDialogWnd.Get()) {
        if (dialog->GetWindowHandle())
            dialog->RequestClose(1);
    }
    m_pDialogWnd.Reset();
}

void MeetingWarp::OpenDialog(const std::string& url, const std::string& position, int width, int height)
{
    CloseDialog();
    auto* dialog = new MeetingDialogUI(url, GetScaleToReference() * 1.35f);  // deletes itself with its window
    if (!dialog->CreateNativeWindow(nullptr, L"Dialog", kPopupStyle, WS_EX_WINDOWEDGE | WS_EX_TOPMOST)) {
        delete dialog;
        return;
    }
    // The handle is taken only once the window exists, so a failed creation leaves m_pDialogWnd
    // empty after the CloseDialog above.
    m_pDialogWnd = dialog->Ref();
    dialog->SetPage(position, width, height);
}

std::string MeetingWarp::getUrlWithQuery(std::string address) const
{
    LOG_INFO(L"");
    MeetingApp* app = MeetingApp::GetInstance();
    LoginInfo* login = app->GetLoginInfo();
    // Works on a copy, with a default LoginInfo when there is no login, so the query is built
    // either way.
    const LoginInfo info = login ? *login : LoginInfo();
    return PageUrlWithQuery(address, PageQueryValuesFrom(info, app->GetSelfUserId(), app->GetMeetingPassword()));
}

// Hands the page the display name, speaker time and selected speaker. A missing login or room
// service leaves its text empty rather than stopping the call.
void MeetingWarp::setLocalStorage()
{
    LOG_INFO(L"");
    if (!m_pWebWindow)
        return;
    MeetingApp* app = MeetingApp::GetInstance();
    LoginInfo* login = app->GetLoginInfo();
    IRoomService* room = GetRoomService(CKernel::instance());
    const std::string speaker = room ? room->agendaSnapshot().selectedSpeakerId : std::string();
    CallPage("setLocalStorage",
             LocalStorageObject(login ? login->displayName : std::string(), m_countdown.SpeakerTime(), speaker));
}

bool MeetingWarp::addPreBackground()
{
    LOG_INFO(L"");
    bool found = false;
    const std::vector<std::string> files = PresetBackgroundFiles(ProgramFolder(), &found);
    MeetingApp* app = MeetingApp::GetInstance();
    for (const std::string& file : files)
        app->AddBgImg(file);
    // Tells what PresetBackgroundFiles reported through its out parameter, not whether the app
    // took each image.
    return found;
}
