// The web panel tests' shared window, engine controls and call recorder.
#include "tests/web_panel/WebPanelFixture.h"

#include <cstdio>

#include "fake_servers/common/TestCertificateAuthority.h"
#include "sdk/WebEngine.h"

namespace WebPanelTest {

// Backs the web panel tests with a window that can build web panels, the engine's test controls,
// HTTPS servers and a recorder of page calls. A test builds its window from PanelMarkup, whose
// WebPanel tag comes back through CreateCustomControl; tags that make no web panel go on to the
// base window. StartEngine must succeed before the view helpers are used, because they call
// straight through the pointers it fills in NodeControl.
SkinUI::CControlUI* PanelWindow::CreateCustomControl(LPCWSTR tag)
{
    if (SkinUI::CControlUI* panel = CWkeWebkitUI::CreateForTag(tag, 1.0f))
        return panel;
    return SkinWindow::CreateCustomControl(tag);
}

std::wstring PanelMarkup(const std::wstring& panelAttributes)
{
    // The attributes go into the tag as they are, without escaping, so callers pass complete
    // name="value" pairs.
    return L"<Window size=\"" + std::to_wstring(kWindowWidth) + L"," + std::to_wstring(kWindowHeight) +
           L"\"><HorizontalLayout bkcolor=\"#FFFFFFFF\">"
           L"<Label name=\"side\" width=\"" + std::to_wstring(kLabelWidth) + L"\" bkcolor=\"#FF40C040\" />"
           L"<WebPanel name=\"web_panel\" " + panelAttributes + L" />"
           L"</HorizontalLayout></Window>";
}

namespace {

template <class Fn>
void Bind(Fn& entry, const char* name)
{
    // The step through void* lets FARPROC be cast to an unrelated function type without a compiler
    // warning. A missing export leaves the entry null and fails the test, but does not stop the
    // remaining lookups.
    entry = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(WebEngineModule(), name)));
    EXPECT_NE(entry, nullptr) << name;
}

}  // namespace

bool StartEngine(NodeControl* control)
{
    InitWebEngine();
    // The lookups need the loaded module, so an engine that is not ready leaves every entry as it
    // was.
    if (!WebEngineReady())
        return false;
    Bind(control->clientCall, "nodeTestClientCall");
    Bind(control->getProperty, "nodeTestGetProperty");
    Bind(control->setProperty, "nodeTestSetProperty");
    Bind(control->holdClientCall, "nodeTestHoldClientCall");
    Bind(control->callHeld, "nodeTestCallHeld");
    Bind(control->releaseHeld, "nodeTestReleaseHeld");
    Bind(control->dropGlobal, "nodeTestDropGlobal");
    Bind(control->fireDocumentReady, "nodeTestFireDocumentReady");
    Bind(control->fireLoadingFinish, "nodeTestFireLoadingFinish");
    Bind(control->fireNavigation, "nodeTestFireNavigation");
    Bind(control->fireUrlChanged, "nodeTestFireUrlChanged");
    Bind(control->followLink, "nodeTestFollowLink");
    Bind(control->scriptNavigate, "nodeTestScriptNavigate");
    Bind(control->fireAlert, "nodeTestFireAlert");
    Bind(control->fireCreateView, "nodeTestFireCreateView");
    Bind(control->fireDownload, "nodeTestFireDownload");
    Bind(control->fireWindowClosing, "nodeTestFireWindowClosing");
    Bind(control->scriptCount, "nodeTestScriptCount");
    Bind(control->scriptText, "nodeTestScriptText");
    Bind(control->inputCount, "nodeTestInputCount");
    Bind(control->inputEntry, "nodeTestInputEntry");
    Bind(control->clearInput, "nodeTestClearInput");
    Bind(control->setCursorType, "nodeTestSetCursorType");
    Bind(control->setCaret, "nodeTestSetCaret");
    Bind(control->viewState, "nodeTestViewState");
    Bind(control->finalizedRecords, "nodeTestFinalizedRecords");
    return true;
}

// Needs a count of at least 1, since the first server supplies the authority written to the file.
SecureServers::SecureServers(int count)
{
    fake_backend::Options options;
    options.https = true;
    m_started = true;
    for (int i = 0; i < count; ++i) {
        m_servers.push_back(std::make_unique<fake_backend::FakeBackend>());
        // After one failed start the later servers are still created, so indexing stays valid, but
        // they are not started.
        m_started = m_started && m_servers.back()->Start(options);
        // The first server starts with no authority given; its own is then handed to the others,
        // so one CA file covers them all.
        options.authority = m_servers.front()->Authority();
    }
    char temp[MAX_PATH] = {};
    ::GetTempPathA(MAX_PATH, temp);
    // The process id keeps test programs running side by side from overwriting each other's file.
    m_caFile = std::string(temp) + "web_panel_ca_" + std::to_string(::GetCurrentProcessId()) + ".pem";
    FILE* file = std::fopen(m_caFile.c_str(), "wb");
    const std::string pem = m_started ? m_servers.front()->Authority()->CaPem() : std::string();
    // A file that is missing or cut short also counts as not started.
    m_started = m_started && file && std::fwrite(pem.data(), 1, pem.size(), file) == pem.size();
    if (file)
        std::fclose(file);
    ::SetEnvironmentVariableA("NODE_STANDIN_CA_FILE", m_caFile.c_str());
}

SecureServers::~SecureServers()
{
    ::SetEnvironmentVariableA("NODE_STANDIN_CA_FILE", nullptr);
    ::DeleteFileA(m_caFile.c_str());
}

bool CallRecorder::OnJsCall(void* param)
{
    auto* call = static_cast<sCmdParam*>(param);
    // Stores a copy, so tests can read the call after the handler has returned.
    calls.push_back(*call);
    order.push_back("first:" + call->name);
    return firstAnswer;
}

bool CallRecorder::OnJsCallToo(void* param)
{
    // An entry here shows that the call got past the first handler.
    order.push_back("second:" + static_cast<sCmdParam*>(param)->name);
    return true;
}

bool CallRecorder::OnLoadDone(void* param)
{
    loads.push_back(*static_cast<int*>(param));
    return true;
}

NodeTestViewState ViewState(const NodeControl& control, wkeWebView view)
{
    NodeTestViewState state = {};
    control.viewState(view, &state);
    return state;
}

std::string LastInput(const NodeControl& control, wkeWebView view)
{
    // Entries count from 0, so the newest is count - 1; no input gives an empty string.
    const int count = control.inputCount(view);
    if (count <= 0)
        return std::string();
    char line[200] = {};
    control.inputEntry(view, count - 1, line, sizeof(line));
    return line;
}

std::string ScriptAt(const NodeControl& control, wkeWebView view, int index)
{
    const int length = control.scriptText(view, index, nullptr, 0);
    if (length < 0)
        return "<none>";
    std::string text(static_cast<size_t>(length) + 1, '\0');
    control.scriptText(view, index, &text[0], length + 1);
    text.resize(length);
    return text;
}

int PageCall(const NodeControl& control, wkeWebView view, const std::vector<std::string>& args)
{
    // These pointers borrow from args, which must stay unchanged until clientCall returns.
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    return control.clientCall(view, static_cast<int>(argv.size()), argv.empty() ? nullptr : argv.data());
}

std::string Property(const NodeControl& control, wkeWebView view, const char* name)
{
    // Zeroed first, so the result is empty if nothing is written.
    char text[64] = {};
    control.getProperty(view, name, text, sizeof(text));
    return text;
}

}  // namespace WebPanelTest
