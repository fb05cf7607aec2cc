// Shared set-up of the meeting SDK tests (see MeetingSdkTestEnv.h). Everything runs on
// the test's main thread, which is also the stand-in's InitSDK thread.
#include "tests/meeting_sdk/MeetingSdkTestEnv.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "ui_framework/core/CDelegate.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"

namespace meeting_sdk_tests {

namespace {

// Works depth first, because RemoveDirectoryW removes only an empty directory. Failures are
// ignored: for a folder that does not exist the search finds nothing and the final removal simply
// fails.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // A directory listing includes the folder itself and its parent. Following "." would
            // recurse without end, and ".." would delete outside the folder.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        // The search handle has to be closed before the removal below, since an open handle on the
        // directory would keep it from going away.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// The process id keeps test executables that run side by side out of each other's files, while
// each call within one process gives the same path. GetTempPathW ends its result with a backslash,
// so no separator is added here.
std::wstring TempRoot()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    return std::wstring(temp) + L"brisvane_meeting_sdk_" + std::to_wstring(GetCurrentProcessId());
}

}  // namespace

std::string Utf8(const std::wstring& text)
{
    return WideToUtf8(text);
}

// Callers append a file name directly: "scenario" gives ".../scenario/", to which a test adds
// "demo.txt". Swapping single bytes cannot damage a non-ASCII name, because in UTF-8 the backslash
// byte never occurs inside a longer sequence.
std::string MakeFolder(const std::string& name)
{
    const std::wstring root = TempRoot();
    CreateDirectoryW(root.c_str(), nullptr);
    const std::wstring folder = root + L"\\" + Utf8ToWide(name);
    // An earlier use of the same name in this process may have left files, so the folder is
    // emptied before it is made again. The root above may already exist; that failure is ignored.
    RemoveTree(folder);
    CreateDirectoryW(folder.c_str(), nullptr);
    std::string path = Utf8(folder) + "/";
    for (char& c : path)
        if (c == '\\')
            c = '/';
    return path;
}

// The bytes go out untranslated, so "\r\n" in a test's text stays exactly that. When the file
// cannot be opened nothing is reported here, and the test notices only through what it checks
// later.
void WriteBytes(const std::string& utf8Path, const std::string& bytes)
{
    HANDLE file = CreateFileW(Utf8ToWide(utf8Path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadText(const std::string& path)
{
    // Binary mode keeps line ends as they are in the file. If the open fails, the insertion below
    // adds no characters and the result is an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each round empties the message queue first, then asks done(), and only then looks at the limit.
// So done() is asked at least once even with a limit of 0, and a condition that already holds
// still has the waiting messages dispatched.
bool PumpUntil(const std::function<bool()>& done, DWORD limitMs)
{
    const DWORD start = GetTickCount();
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (done())
            return true;
        // The unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to
        // 0x00000010 it yields 32 ms.
        if (GetTickCount() - start > limitMs)
            return false;
        // Sleeps until a message arrives, but at most 10 ms, so that a condition which changes
        // without any message is still noticed.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    }
}

bool Drain()
{
    return PumpUntil([] { return StandIn_PendingCallbacks() == 0; });
}

// Asks for the length first, then fetches the text into a buffer with one more byte for the
// terminator, which the resize cuts off again. An empty log gives an empty list.
std::vector<std::string> Calls()
{
    const int size = StandIn_CallLog(nullptr, 0);
    std::string text(size + 1, '\0');
    StandIn_CallLog(&text[0], size + 1);
    text.resize(size);
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        lines.push_back(line);
    return lines;
}

// Keeps the order of the log. Prefixes are compared as plain text, so "meeting.2" would also match
// a line starting with "meeting.20"; add the opening bracket where that matters.
std::vector<std::string> CallsOf(std::initializer_list<std::string> prefixes)
{
    std::vector<std::string> matching;
    for (const std::string& line : Calls()) {
        for (const std::string& prefix : prefixes) {
            if (line.compare(0, prefix.size(), prefix) == 0) {
                matching.push_back(line);
                // A line that fits several prefixes is listed once.
                break;
            }
        }
    }
    return matching;
}

// ----- EventRecorder -----------------------------------------------------------------

EventRecorder::EventRecorder(MeetingApp* app) : app_(app)
{
    // The handlers are bound to this object and app_ is not owned, so the recorder has to be
    // destroyed before the wrapper; the destructor still reaches into its event chains.
    Subscribe(true);
}

EventRecorder::~EventRecorder()
{
    Subscribe(false);
}

// One list serves both adding and removing, so the two cannot drift apart. Removal passes a newly
// made delegate with the same object and method, not the one that was added.
void EventRecorder::Subscribe(bool add)
{
    auto hook = [add](CDelegateChain& chain, const CDelegateBase& delegate) {
        if (add)
            chain.Add(delegate);
        else
            chain.Remove(delegate);
    };
    hook(app_->SdkInitedEvent, MakeDelegate(this, &EventRecorder::OnSdkInited));
    hook(app_->AuthResultEvent, MakeDelegate(this, &EventRecorder::OnAuthResult));
    hook(app_->InMeetingEvent, MakeDelegate(this, &EventRecorder::OnInMeeting));
    hook(app_->MeetingEndedEvent, MakeDelegate(this, &EventRecorder::OnMeetingEnded));
    hook(app_->JoinFailedEvent, MakeDelegate(this, &EventRecorder::OnJoinFailed));
    hook(app_->MeetingInfoEvent, MakeDelegate(this, &EventRecorder::OnMeetingInfo));
    hook(app_->SelfShareChangedEvent, MakeDelegate(this, &EventRecorder::OnSelfShareChanged));
    hook(app_->ShareContentEvent, MakeDelegate(this, &EventRecorder::OnShareContent));
    hook(app_->SelfNameChangedEvent, MakeDelegate(this, &EventRecorder::OnSelfNameChanged));
    hook(app_->SelfVideoChangedEvent, MakeDelegate(this, &EventRecorder::OnSelfVideoChanged));
    hook(app_->SelectedVBImageChangedEvent, MakeDelegate(this, &EventRecorder::OnSelectedVBImageChanged));
    hook(app_->VirtualBgEvent, MakeDelegate(this, &EventRecorder::OnVirtualBg));
    hook(app_->UserJoinedEvent, MakeDelegate(this, &EventRecorder::OnUserJoined));
    hook(app_->StartShareClickedEvent, MakeDelegate(this, &EventRecorder::OnStartShareClicked));
}

// Compares the whole text: "InMeeting:1" is not found by asking for "InMeeting".
bool EventRecorder::Has(const std::string& event) const
{
    for (const std::string& each : events)
        if (each == event)
            return true;
    return false;
}

namespace {
// A missing payload gets a text of its own, so a test can tell "JoinFailed:null" from
// "JoinFailed:0". The cast relies on the event really passing an int.
std::string IntOrNull(void* p)
{
    return p ? std::to_string(*static_cast<int*>(p)) : std::string("null");
}
std::string BoolOrNull(void* p)
{
    return p ? std::string(*static_cast<bool*>(p) ? "1" : "0") : std::string("null");
}
}  // namespace

bool EventRecorder::OnSdkInited(void* p)
{
    // The payload becomes text while the event is being delivered, here and in the other handlers,
    // so no pointer to it is kept.
    events.push_back("SdkInited:" + BoolOrNull(p));
    return true;
}

bool EventRecorder::OnAuthResult(void* p)
{
    events.push_back("AuthResult:" + IntOrNull(p));
    return true;
}

bool EventRecorder::OnInMeeting(void* p)
{
    events.push_back("InMeeting:" + BoolOrNull(p));
    return true;
}

bool EventRecorder::OnMeetingEnded(void* p)
{
    events.push_back("MeetingEnded:" + IntOrNull(p));
    return true;
}

bool EventRecorder::OnJoinFailed(void* p)
{
    events.push_back("JoinFailed:" + IntOrNull(p));
    return true;
}

bool EventRecorder::OnMeetingInfo(void* p)
{
    events.push_back(p ? "MeetingInfo" : "MeetingInfo:null");
    // The payload is an array of two window handles. They differ from run to run, so they stay out
    // of the event text; a null payload leaves the previously recorded handles in place.
    if (p) {
        infoFirst = static_cast<HWND*>(p)[0];
        infoSecond = static_cast<HWND*>(p)[1];
    }
    return true;
}

bool EventRecorder::OnSelfShareChanged(void* p)
{
    // Cleared even for a null payload, so that values of an earlier share event cannot be mistaken
    // for this one's.
    lastShare.clear();
    if (!p) {
        events.push_back("SelfShareChanged:null");
        return true;
    }
    auto* map = static_cast<std::map<std::string, void*>*>(p);
    // The map holds untyped pointers, and the key decides the type: "sharename" points to a wide
    // string, anything else is read as bool. A new key of another type needs its own branch.
    for (const auto& entry : *map) {
        if (entry.first == "sharename")
            lastShare[entry.first] = Utf8(*static_cast<std::wstring*>(entry.second));
        else
            lastShare[entry.first] = *static_cast<bool*>(entry.second) ? "1" : "0";
    }
    // Indexing adds an empty text for a key the event did not carry, so a missing "isbegin" shows
    // as "isbegin=". A share begun by someone else reads "isself=0,isbegin=1".
    events.push_back("SelfShareChanged:isself=" + lastShare["isself"] + ",isbegin=" + lastShare["isbegin"] +
                     ",sharename=" + lastShare["sharename"]);
    return true;
}

bool EventRecorder::OnShareContent(void* p)
{
    events.push_back("ShareContent:" + (p ? *static_cast<std::string*>(p) : std::string("null")));
    return true;
}

bool EventRecorder::OnSelfNameChanged(void* p)
{
    events.push_back("SelfNameChanged:" + (p ? Utf8(*static_cast<std::wstring*>(p)) : std::string("null")));
    return true;
}

bool EventRecorder::OnSelfVideoChanged(void* p)
{
    events.push_back("SelfVideoChanged:" + BoolOrNull(p));
    return true;
}

bool EventRecorder::OnSelectedVBImageChanged(void* p)
{
    events.push_back("SelectedVBImageChanged:" + IntOrNull(p));
    return true;
}

bool EventRecorder::OnVirtualBg(void* p)
{
    // Records only whether a payload came, not what is in it.
    events.push_back(p ? "VirtualBg:set" : "VirtualBg:null");
    return true;
}

bool EventRecorder::OnUserJoined(void* p)
{
    events.push_back("UserJoined:" + IntOrNull(p));
    return true;
}

bool EventRecorder::OnStartShareClicked(void* p)
{
    events.push_back(p ? "StartShareClicked:set" : "StartShareClicked:null");
    return true;
}

// ----- fixture -----------------------------------------------------------------------

void MeetingSdkTest::SetUp()
{
    // Runs once per process, at the first test; the environment variable then stays in force for
    // the later ones. The root is made first because CreateDirectoryW creates a single level.
    static const std::wstring dataRoot = [] {
        const std::wstring root = TempRoot();
        CreateDirectoryW(root.c_str(), nullptr);
        const std::wstring data = root + L"\\appdata";
        CreateDirectoryW(data.c_str(), nullptr);
        SetEnvironmentVariableW(L"APPDATA", data.c_str());
        return data;
    }();
    (void)dataRoot;
    // The data folder is shared by the tests of a process, so settings stored by one test would
    // otherwise reach the next.
    DeleteFileA(Utility::getConfigPath().c_str());
    StandIn_Reset();
    app = std::make_unique<MeetingAppEventWin>();
    recorder = std::make_unique<EventRecorder>(app.get());
}

void MeetingSdkTest::TearDown()
{
    // The recorder goes first: it unsubscribes through the wrapper, and events fired during the
    // shutdown are no longer recorded. Some tests have already called Uninitialize themselves, so
    // it runs a second time for them.
    recorder.reset();
    if (app)
        app->Uninitialize();
    app.reset();
    StandIn_Reset();
}

// A failed ASSERT_ leaves only this function; the calling test runs on with the failure noted.
void MeetingSdkTest::InitSdk()
{
    ASSERT_TRUE(app->Initialize(L"", false));
    ASSERT_TRUE(Drain());
    recorder->Clear();  // the start-up report is checked on its own
}

// The operations table expects the password given here back from GetMeetingPassword, so change
// both together. The camera starts off and the audio on.
LoginInfo MeetingSdkTest::SampleLogin(const std::string& number)
{
    LoginInfo info;
    info.channelNum = number;
    info.meetingPassword = "pw-123";
    info.displayName = "王小明";
    info.closeCamera = true;
    info.closeAudio = false;
    return info;
}

// Does not clear the recorder after the join: tests that compare the full event list expect it to
// begin with "InMeeting:1" and "MeetingInfo".
void MeetingSdkTest::EnterMeeting(const std::string& number)
{
    InitSdk();
    ASSERT_TRUE(app->StartJoin(SampleLogin(number)));
    ASSERT_TRUE(PumpUntil([this] { return recorder->Has("InMeeting:1"); }));
    ASSERT_TRUE(Drain());
}

}  // namespace meeting_sdk_tests
