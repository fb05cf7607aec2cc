// LoginUI's update prompts: the answers of the version service's check (offer,
// download, install), the update window's life, and the start of a downloaded
// installer once it has passed the installer trust check. UI thread only: the
// service's events reach this window through UI delegates.
#include "windows/LoginUI.h"

#include <algorithm>
#include <cwctype>
#include <memory>

#include "kernel/CKernel.h"
#include "services/VersionService.h"
#include "ui_framework/core/CDelegate.h"
#include "ui_framework/core/HeldKeyGuard.h"
#include "utils/InstallerTrust.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/Utility.h"
#include "windows/LoginPhoneUI.h"
#include "windows/LoginSettingUI.h"
#include "windows/MessageBoxUI.h"
#include "windows/UpdateUI.h"

namespace {

constexpr DWORD kUpdateWindowStyle = 0x96C80000;
constexpr DWORD kQuestionFlags = MB_OKCANCEL | MB_ICONEXCLAMATION;  // 0x31
constexpr WORD kQuestionLanguage = 0x409;
constexpr int kForcedUpdate = 3;
// A question held for a window that is hidden or busy with a box of its own is looked
// at again this often (the roads that hold it ask again at their own end).
constexpr UINT kHeldQuestionRetryMs = 250;

IVersionService* Versions()
{
    return GetVersionService(CKernel::instance());
}

std::wstring FileNameOf(const std::wstring& path)
{
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

std::wstring Lowered(std::wstring text)
{
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(towlower(c));
    return text;
}

void RenameQuestionButtons(HWND dialog, const wchar_t* okKey, const wchar_t* cancelKey)
{
    ::SetDlgItemTextW(dialog, IDOK, Utility::translate(okKey).c_str());
    ::SetDlgItemTextW(dialog, IDCANCEL, Utility::translate(cancelKey).c_str());
}

}  // namespace

// ---------------------------------------------------------------------------------
// Subscriptions, messages and the settings panel's button
// ---------------------------------------------------------------------------------

void LoginUI::SubscribeUpdate()
{
    IVersionService* version = Versions();
    if (!version)
        return;
    version->newVersionEvent += MakeUiDelegate<VersionInfo>(this, &LoginUI::OnNewVersion, lifetime);
    version->latestVersionEvent += MakeUiDelegate<void>(this, &LoginUI::OnIsLatestVersion, lifetime);
    version->downloadFinishedEvent += MakeUiDelegate<std::string>(this, &LoginUI::OnDownloadFinish, lifetime);
    version->downloadFailedEvent += MakeUiDelegate<void>(this, &LoginUI::OnDownloadFailed, lifetime);
}

void LoginUI::UnsubscribeUpdate()
{
    IVersionService* version = Versions();
    if (!version)
        return;
    version->newVersionEvent -= MakeDelegate(this, &LoginUI::OnNewVersion);
    version->latestVersionEvent -= MakeDelegate(this, &LoginUI::OnIsLatestVersion);
    version->downloadFinishedEvent -= MakeDelegate(this, &LoginUI::OnDownloadFinish);
    version->downloadFailedEvent -= MakeDelegate(this, &LoginUI::OnDownloadFailed);
}

bool LoginUI::HandleUpdateMessage(UINT message, WPARAM wParam, LPARAM)
{
    switch (message) {
    case WM_CLOSE:
        OnCloseAsked();
        return false;  // the window base closes (after a running box, see BaseWindow)
    case WM_SHOWWINDOW:
        if (wParam)
            AskHeldUpdateOfferLater();
        return false;
    case WM_TIMER:
        if (wParam != kHeldQuestionTimerId)
            return false;
        ::KillTimer(m_hWnd, kHeldQuestionTimerId);
        AfterUpdatePrompt();
        return true;
    case WM_CLOSE_UPDATE_WINDOW:
        CloseUpdateWindow();
        return true;
    case WM_FREE_UPDATE_WINDOWS:
        FreeFinishedUpdateWindows();
        return true;
    case WM_AFTER_UPDATE_PROMPT:
        AfterUpdatePrompt();
        return true;
    default:
        return false;
    }
}

void LoginUI::SetUpdateButtonHandler(std::function<void(bool enabled)> handler)
{
    updateButtonHandler = std::move(handler);
}

void LoginUI::SetUpdateButtonEnabled(bool enabled)
{
    if (loginSettingWnd)
        loginSettingWnd->SetUpdateEnabled(enabled);
    if (updateButtonHandler)
        updateButtonHandler(enabled);
}

// ---------------------------------------------------------------------------------
// Questions
// ---------------------------------------------------------------------------------

// Each passes the event on: the thread's other hooks (whether the user is in the program,
// which may refuse the box activation) see it too.
LRESULT CALLBACK LoginUI::UpdateNowCaptionHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE)
        RenameQuestionButtons(reinterpret_cast<HWND>(wParam), L"%[update now]", L"%[install later]");
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

LRESULT CALLBACK LoginUI::InstallNowCaptionHook(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_ACTIVATE)
        RenameQuestionButtons(reinterpret_cast<HWND>(wParam), L"%[intall now]", L"%[install later]");
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

// The hook lives on this thread only for the length of the box. A key held from before
// (Return on "check for updates") answers neither question: only a new press does.
bool LoginUI::AskWithSystemBox(const std::wstring& text, HOOKPROC hook)
{
    LOG_INFO(L"question: " << text);
    SkinUI::HeldKeyGuard heldKeys;
    HHOOK installed = ::SetWindowsHookExW(WH_CBT, hook, nullptr, ::GetCurrentThreadId());
    const int answer = ::MessageBoxExW(BoxOwner(), Utility::translate(text).c_str(),
                                       Utility::translate(L"%[info]").c_str(), kQuestionFlags, kQuestionLanguage);
    if (installed)
        ::UnhookWindowsHookEx(installed);
    return answer == IDOK;
}

bool LoginUI::AskWithPlainBox(const std::wstring& text)
{
    LOG_INFO(L"question: " << text);
    SkinUI::HeldKeyGuard heldKeys;
    return ::MessageBoxW(BoxOwner(), Utility::translate(text).c_str(), Utility::translate(L"%[info]").c_str(),
                         kQuestionFlags) == IDOK;
}

// ---------------------------------------------------------------------------------
// The check's answers
// ---------------------------------------------------------------------------------

// The window the user sees: the lesson window while it stands in for this one, else
// this one; null while neither shows (a meeting, a forced update's download). A new
// lesson window counts once it has painted: its first paint scales it, which moves it
// to the front (above a box it owned by then).
HWND LoginUI::UserWindow() const
{
    if (phoneWindowShown) {
        const HWND lessons = phoneLoginWnd ? phoneLoginWnd->GetWindowHandle() : nullptr;
        return lessons && ::IsWindowVisible(lessons) && phoneLoginWnd->GetScale() != 0.0f ? lessons : nullptr;
    }
    return m_hWnd && ::IsWindowVisible(m_hWnd) ? m_hWnd : nullptr;
}

// The update prompts' boxes stand over the window the user sees; this one when none
// shows (a box of the settings panel's own check, a failure told at the end).
HWND LoginUI::BoxOwner() const
{
    const HWND user = UserWindow();
    return user ? user : m_hWnd;
}

// A sign-in (the phone code's, or the start-up's by the remembered token, counted from
// the start), a join or a meeting is under way; at start, the command line's link is
// still to be followed (its meeting comes first); or the program is closing.
bool LoginUI::UpdateOfferMustWait() const
{
    const bool tokenSignInAhead = !startSignInDecided && !launchedByLink && tokenAtStart;
    return closeAsked || joinPending || meetingWarp || tokenSignInPending || tokenSignInAhead || phoneSignInPending ||
           (launchedByLink && !linkJoinStarted);
}

// A question may be asked now: nothing of UpdateOfferMustWait runs, and the user's
// window shows, free (a box of its own disables it).
bool LoginUI::UpdateQuestionMayShow() const
{
    if (UpdateOfferMustWait())
        return false;
    const HWND user = UserWindow();
    return user && ::IsWindowEnabled(user);
}

// A held question whose road has no end to hear (the window hidden, or busy with a box of
// its own) is looked at again shortly; the roads of UpdateOfferMustWait ask at their end.
void LoginUI::LookAgainForHeldQuestion()
{
    if (!UpdateOfferMustWait() && m_hWnd)
        ::SetTimer(m_hWnd, kHeldQuestionTimerId, kHeldQuestionRetryMs, nullptr);
}

bool LoginUI::OnNewVersion(void* info)
{
    LOG_INFO(L"");
    const VersionInfo* answer = static_cast<const VersionInfo*>(info);
    if (answer && AnswerIsOvertaken(*answer)) {
        LOG_INFO(L"the answer for version " << Utf8ToWide(answer->version)
                                            << L" is dropped: that version was asked about since its check went out");
        startUpAnswerHandled = startUpAnswerHandled || !answer->manual;
        return true;
    }
    if (!UpdateQuestionMayShow()) {
        // Nothing of the answer is taken yet (the settings stay as they were), so that
        // a run that ends before it is handled offers the version again next time.
        LOG_INFO(L"the update check's answer waits until the user's window is back and free");
        updateOfferHeld = true;
        heldCheckFailed = info == nullptr;
        LookAgainForHeldQuestion();
        return true;
    }
    startUpAnswerHandled = startUpAnswerHandled || (answer && !answer->manual);
    const std::weak_ptr<char> alive = lifetime.Watch();
    ++updatePromptsRunning;
    AnswerNewVersion(info);
    if (!alive.expired())
        EndUpdatePrompt();
    return true;
}

// One question per version at a time: an answer is dropped when its version has been
// asked about, or its download started, since its check went out: the start-up check's
// late answer after the user's own check, or the user's answer after the start-up
// question. The start-up check goes out before anything is asked, so its answer is
// dropped for every version taken up in this run; a check sent later asks again. An
// answer of the start-up check is the first one not of the user's check.
bool LoginUI::AnswerIsOvertaken(const VersionInfo& record) const
{
    const auto taken = versionsTakenUp.find(record.version);
    if (record.version.empty() || taken == versionsTakenUp.end())
        return false;
    if (record.manual)
        return taken->second > userCheckSentAfter;
    return !startUpAnswerHandled;
}

void LoginUI::TakeUpVersion(const std::string& version)
{
    if (!version.empty())
        versionsTakenUp[version] = ++versionStepsTaken;
}

void LoginUI::NoteUserUpdateCheck()
{
    userCheckSentAfter = versionStepsTaken;
}

// An update prompt is over: a join that waited for it goes on; a question held
// meanwhile is asked. Both from the message loop, once the prompt's handler has returned.
void LoginUI::EndUpdatePrompt()
{
    if (--updatePromptsRunning > 0)
        return;
    if (joinWaitsForUpdatePrompt || updateOfferHeld || installQuestionHeld)
        PostToWindow(WM_AFTER_UPDATE_PROMPT);
}

// A road that held the questions has ended (a sign-in, a join, a meeting, a box of its
// own) or a window has shown: a held question is asked from the message loop, once the
// end's own box (if any) is over.
void LoginUI::AskHeldUpdateOfferLater()
{
    if (updateOfferHeld || installQuestionHeld)
        PostToWindow(WM_AFTER_UPDATE_PROMPT);
}

void LoginUI::AfterUpdatePrompt()
{
    if (updatePromptsRunning > 0)
        return;  // its end comes back here
    if (joinWaitsForUpdatePrompt) {
        joinWaitsForUpdatePrompt = false;
        ResumeJoin();
        return;  // the held answer waits for this join's end
    }
    if (!updateOfferHeld && !installQuestionHeld)
        return;
    if (!UpdateQuestionMayShow()) {
        LookAgainForHeldQuestion();
        return;
    }
    ::KillTimer(m_hWnd, kHeldQuestionTimerId);
    if (installQuestionHeld) {
        // The offer, if one is held too, comes at this question's end.
        installQuestionHeld = false;
        LOG_INFO(L"the held question about the downloaded update");
        AskInstallNow();
        return;
    }
    updateOfferHeld = false;
    LOG_INFO(L"the held update check's answer");
    VersionInfo* record = nullptr;
    if (!heldCheckFailed) {
        IVersionService* service = Versions();
        if (!service)
            return;
        record = &service->getVersionInfo();
    }
    OnNewVersion(record);
}

// A close was asked for: nothing starts any more, neither a join that waited for a
// question nor a held question (the window goes once a running box has ended).
void LoginUI::OnCloseAsked()
{
    closeAsked = true;
    if (joinWaitsForUpdatePrompt) {
        LOG_INFO(L"the join that waited for the update question is dropped: the program closes");
        joinWaitsForUpdatePrompt = false;
        joinPending = false;
    }
    ::KillTimer(m_hWnd, kHeldQuestionTimerId);
}

// A join it dropped stays dropped; a held question is asked again once it may show.
void LoginUI::TakeBackCloseAsked()
{
    if (!closeAsked)
        return;
    LOG_INFO(L"the close was dropped: the program goes on");
    closeAsked = false;
    AskHeldUpdateOfferLater();
}

// The record's download address stands for the offer: without one there is nothing
// that could be installed.
bool LoginUI::AnswerNewVersion(void* info)
{
    const std::weak_ptr<char> alive = lifetime.Watch();
    if (!info) {
        MessageBoxUI::Run(BoxOwner(), Utility::translate(L"%[warning]"), Utility::translate(L"%[check update failed]"),
                          Utility::translate(L"%[ok]"), MessageBoxNotice);
        // A check asked for from the settings panel may be asked again.
        if (!alive.expired())
            SetUpdateButtonEnabled(true);
        return true;
    }
    SetUpdateButtonEnabled(true);
    IVersionService* service = Versions();
    if (!service)
        return true;
    VersionInfo& record = service->getVersionInfo();

    if (record.version.empty()) {
        LOG_INFO(L"version is null");
        // Told to the user's own check only: a start-up check answered late says
        // nothing over what the user's check has said.
        if (record.manual)
            OnIsLatestVersion(nullptr);
        if (!alive.expired())
            versionCheckDone = true;
        return true;
    }
    if (record.downloadUrl.empty()) {
        if (record.manual)
            OnIsLatestVersion(nullptr);
        Utility::clearUpdatePackages();
        return true;
    }

    // A package left in the folder: complete only when no download was pending and it
    // is this version's.
    bool completePackage = false;
    const std::string package = Utility::findUpdatePackage();
    if (!package.empty()) {
        bool stale = true;
        if (Utility::getValue<bool>("downloading", true)) {
            Utility::setValue<bool>("downloading", false);
        } else if (Lowered(FileNameOf(AnsiToWide(package))) ==
                   Lowered(L"updater_" + Utf8ToWide(record.version) + L".exe")) {
            completePackage = true;
            stale = false;
        }
        if (stale)
            Utility::clearUpdatePackages();
    }

    const std::string previous = Utility::getValue<std::string>("newversion", kClientVersion);
    Utility::setValue<std::string>("newversion", record.version);
    const bool forced = record.updatetype == kForcedUpdate;
    bool ask = false;
    if (!forced && record.updatetype >= 0 && record.updatetype <= 2) {
        bool wanted = record.updatetype == 2;
        if (record.updatetype == 1) {
            wanted = record.version != previous || !Utility::getValue<bool>("skipversion", false);
            Utility::setValue<bool>("skipversion", true);
        }
        if (!wanted && !record.manual) {
            versionCheckDone = true;
            return true;
        }
        ask = true;  // the settings panel's check always asks
    }

    if (ask) {
        versionCheckDone = true;
        TakeUpVersion(record.version);
        if (completePackage) {
            if (AskWithSystemBox(L"%[find new package, install it now]", &LoginUI::InstallNowCaptionHook) &&
                !alive.expired())
                DoUpdaterPackage();
            return true;
        }
        const wchar_t* question = L"%[find new version, download it now]";
        if (record.autoupdate) {
            const bool accepted = AskWithSystemBox(question, &LoginUI::UpdateNowCaptionHook);
            if (alive.expired())
                return true;
            // Declined: fetched in the background all the same; unless the program is
            // closing (the Cancel of a close), which would cut it off at once.
            if (!accepted)
                record.declined = true;
            if (!accepted && closeAsked)
                return true;
        } else if (!AskWithPlainBox(question) || alive.expired()) {
            return true;
        }
    }
    StartDownload(record);
    return true;
}

bool LoginUI::OnIsLatestVersion(void*)
{
    LOG_INFO(L"");
    MessageBoxUI::Run(BoxOwner(), Utility::translate(L"%[info]"), Utility::translate(L"%[is last version]"),
                      Utility::translate(L"%[ok]"), MessageBoxNotice);
    return true;
}

void LoginUI::StartDownload(VersionInfo& info)
{
    LOG_INFO(L"version " << Utf8ToWide(info.version) << (info.declined ? L" in the background" : L""));
    versionCheckDone = true;
    TakeUpVersion(info.version);
    SetUpdateButtonEnabled(false);
    if (info.updatetype == kForcedUpdate)
        VisibleLoginPage(false);
    Utility::setValue<bool>("downloading", true);
    OpenUpdateWindow(info, info.declined);
}

// ---------------------------------------------------------------------------------
// The update window
// ---------------------------------------------------------------------------------

void LoginUI::OpenUpdateWindow(const VersionInfo& info, bool backgroundDownload)
{
    if (updateWnd) {
        // Replaced: unsubscribed first, so that its end is not taken for the new one's.
        UpdateUI* old = updateWnd;
        updateWnd = nullptr;
        old->closedEvent -= MakeDelegate(this, &LoginUI::OnUpdateWindowClosed);
        RetireUpdateWindow(old);
        old->RequestClose(1);
    }
    auto* window = new UpdateUI();
    updateWnd = window;
    window->closedEvent += MakeDelegate(this, &LoginUI::OnUpdateWindowClosed);
    if (!window->CreateNativeWindow(nullptr, L"", kUpdateWindowStyle, WS_EX_WINDOWEDGE)) {
        LOG_ERROR(L"update window not created");
        updateWnd = nullptr;
        delete window;
        Utility::setValue<bool>("downloading", false);
        SetUpdateButtonEnabled(true);
        if (!meetingWarp)
            VisibleLoginPage(true);
        return;
    }
    window->BindDownload(info, backgroundDownload);
    window->CenterOnOwner();
    IVersionService* service = Versions();
    if (!service || !service->isDownloading()) {
        // Refused at once (no address, a version unfit for a file name): the window's
        // end brings the login window back.
        LOG_ERROR(L"the download was refused");
        Utility::setValue<bool>("downloading", false);
        CloseUpdateWindow();
        return;
    }
    if (backgroundDownload) {
        window->ShowNative(false);
        SetUpdateButtonEnabled(true);
    } else {
        window->ShowNative(true, true);
    }
}

// Forgets the current update window and closes it; its end still counts as the
// update window's end (OnUpdateWindowClosed), unless a newer one runs by then.
void LoginUI::CloseUpdateWindow()
{
    if (!updateWnd)
        return;
    UpdateUI* window = updateWnd;
    updateWnd = nullptr;
    retiredUpdateWnds.push_back(window);
    window->RequestClose(1);
}

// The native window of an update window closed by the user or by CloseUpdateWindow is
// gone (its final message is running).
bool LoginUI::OnUpdateWindowClosed(void*)
{
    LOG_INFO(L"");
    if (updateWnd && updateWnd->IsFinished()) {
        UpdateUI* window = updateWnd;
        updateWnd = nullptr;
        window->closedEvent -= MakeDelegate(this, &LoginUI::OnUpdateWindowClosed);
        RetireUpdateWindow(window);
    } else {
        PostToWindow(WM_FREE_UPDATE_WINDOWS);
        if (updateWnd)
            return false;  // a forgotten window's end: the current one goes on
    }
    SetUpdateButtonEnabled(true);
    if (!meetingWarp)
        VisibleLoginPage(true);
    return false;
}

// A replaced update window's end: only its object is freed.
bool LoginUI::OnRetiredUpdateWindowClosed(void*)
{
    PostToWindow(WM_FREE_UPDATE_WINDOWS);
    return true;
}

// The object is freed once its final message has returned, never inside it.
void LoginUI::RetireUpdateWindow(UpdateUI* window)
{
    window->closedEvent += MakeDelegate(this, &LoginUI::OnRetiredUpdateWindowClosed);
    retiredUpdateWnds.push_back(window);
    PostToWindow(WM_FREE_UPDATE_WINDOWS);
}

void LoginUI::FreeFinishedUpdateWindows()
{
    for (auto it = retiredUpdateWnds.begin(); it != retiredUpdateWnds.end();) {
        if ((*it)->IsFinished()) {
            delete *it;
            it = retiredUpdateWnds.erase(it);
        } else {
            ++it;
        }
    }
}

// This window goes: update windows still up go with it, silently.
void LoginUI::ReleaseUpdateWindows()
{
    if (updateWnd) {
        retiredUpdateWnds.push_back(updateWnd);
        updateWnd = nullptr;
    }
    for (UpdateUI* window : retiredUpdateWnds) {
        window->closedEvent -= MakeDelegate(this, &LoginUI::OnUpdateWindowClosed);
        window->closedEvent -= MakeDelegate(this, &LoginUI::OnRetiredUpdateWindowClosed);
    }
    // A window may be listed twice (forgotten, then retired): each object once.
    std::sort(retiredUpdateWnds.begin(), retiredUpdateWnds.end());
    retiredUpdateWnds.erase(std::unique(retiredUpdateWnds.begin(), retiredUpdateWnds.end()), retiredUpdateWnds.end());
    for (UpdateUI* window : retiredUpdateWnds) {
        if (!window->IsFinished() && ::IsWindow(window->GetWindowHandle()))
            ::DestroyWindow(window->GetWindowHandle());
        delete window;
    }
    retiredUpdateWnds.clear();
}

// ---------------------------------------------------------------------------------
// Download end and installer start
// ---------------------------------------------------------------------------------

bool LoginUI::OnDownloadFinish(void* path)
{
    LOG_INFO(L"");
    PostToWindow(WM_CLOSE_UPDATE_WINDOW);
    SetUpdateButtonEnabled(true);
    Utility::setValue<bool>("downloading", false);
    IVersionService* service = Versions();
    if (!service || service->getVersionInfo().declined)
        return true;  // the package waits for the next start
    if (!path) {
        LOG_ERROR(L"no package was stored");
        return true;
    }
    if (!UpdateQuestionMayShow()) {
        // Asked once the user's window is back and free: during a join or a meeting the
        // question would stand under the meeting window, or under the lesson window.
        LOG_INFO(L"the question about the downloaded update waits until the user's window is back and free");
        installQuestionHeld = true;
        LookAgainForHeldQuestion();
        return true;
    }
    AskInstallNow();
    return true;
}

// "Install now?": never asked while a join or a meeting runs (UpdateQuestionMayShow), so
// OK starts the installer at once.
void LoginUI::AskInstallNow()
{
    const std::weak_ptr<char> alive = lifetime.Watch();
    ++updatePromptsRunning;
    const bool install =
        AskWithSystemBox(L"%[download compeleted, is it install now?]", &LoginUI::InstallNowCaptionHook);
    if (alive.expired())
        return;
    if (install) {
        DoUpdaterPackage();
        if (alive.expired())
            return;
    }
    EndUpdatePrompt();
}

// A failed or stopped download: the window goes, no question is asked.
bool LoginUI::OnDownloadFailed(void*)
{
    LOG_INFO(L"");
    PostToWindow(WM_CLOSE_UPDATE_WINDOW);
    SetUpdateButtonEnabled(true);
    Utility::setValue<bool>("downloading", false);
    return true;
}

// Only the announced version's package that passes the trust check is started (see
// utils/InstallerTrust.h; the setting "UpdateSigner" names the expected signer). The
// window closes only once the installer runs; a package that fails is deleted.
bool LoginUI::DoUpdaterPackage()
{
    LOG_INFO(L"");
    std::string version;
    if (IVersionService* service = Versions())
        version = service->getVersionInfo().version;
    if (version.empty())
        version = Utility::getValue<std::string>("newversion", "");
    const std::wstring folder = AnsiToWide(Utility::getPackagesDir());
    std::wstring package = installer_trust::PackagePathFor(folder, version);
    if (package.empty() || ::GetFileAttributesW(package.c_str()) == INVALID_FILE_ATTRIBUTES)
        package = AnsiToWide(Utility::findUpdatePackage());
    LOG_INFO(L"package: " << package);
    const std::wstring signer = Utf8ToWide(Utility::getValue<std::string>("UpdateSigner", ""));
    const installer_trust::Launch launch =
        installer_trust::LaunchInstaller(package, folder, version, signer, SW_SHOW);
    if (launch.started) {
        LOG_INFO(L"installer started: " << launch.commandLine);
        RequestClose(1);
        return true;
    }
    const wchar_t* text = L"%[update start failed]";
    if (launch.verdict != installer_trust::Verdict::Trusted) {
        LOG_ERROR(L"installer refused: " << installer_trust::Describe(launch.verdict));
        if (!package.empty() && ::DeleteFileW(package.c_str()) == FALSE && ::GetLastError() != ERROR_FILE_NOT_FOUND)
            LOG_ERROR(L"the refused package could not be deleted: " << ::GetLastError());
        text = L"%[update package refused]";
    } else {
        LOG_ERROR(L"CreateProcessW failed: " << launch.error);
    }
    MessageBoxUI::Run(BoxOwner(), Utility::translate(L"%[info]"), Utility::translate(text),
                      Utility::translate(L"%[ok]"), MessageBoxNotice);
    return false;
}
