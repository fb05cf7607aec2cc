#pragma once
// What the web panel tests share: a real skinned window whose skin holds a label and a
// web panel (the panel made through the window's create-control callback), the
// stand-in engine's test controls, and a handler that records the page calls.
#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "meeting/CWkeWebkitUI.h"
#include "meeting/sCmdParam.h"
#include "fake_servers/backend/FakeBackend.h"
#include "stand_ins/web_engine/NodeTestControl.h"
#include "tests/ui_harness/SkinWindow.h"
#include "ui_framework/core/CDelegate.h"

namespace WebPanelTest {

// The panel's place in the test window (client coordinates): right of a 100 px label.
constexpr int kLabelWidth = 100;
constexpr int kWindowWidth = 420;
constexpr int kWindowHeight = 300;

// A skinned window whose create-control callback makes web panels.
class PanelWindow : public UiTest::SkinWindow {
public:
    explicit PanelWindow(std::wstring markup) : SkinWindow(std::move(markup)) {}
    SkinUI::CControlUI* CreateCustomControl(LPCWSTR tag) override;
};

// The skin: a label "side" beside the panel "web_panel" (with extra attributes).
std::wstring PanelMarkup(const std::wstring& panelAttributes = std::wstring());

// The stand-in's test-control exports, looked up once the engine is loaded.
struct NodeControl {
    nodeTestClientCall_fn clientCall = nullptr;
    nodeTestGetProperty_fn getProperty = nullptr;
    nodeTestSetProperty_fn setProperty = nullptr;
    nodeTestHoldClientCall_fn holdClientCall = nullptr;
    nodeTestCallHeld_fn callHeld = nullptr;
    nodeTestReleaseHeld_fn releaseHeld = nullptr;
    nodeTestDropGlobal_fn dropGlobal = nullptr;
    nodeTestFireDocumentReady_fn fireDocumentReady = nullptr;
    nodeTestFireLoadingFinish_fn fireLoadingFinish = nullptr;
    nodeTestFireNavigation_fn fireNavigation = nullptr;
    nodeTestFireUrlChanged_fn fireUrlChanged = nullptr;
    nodeTestFollowLink_fn followLink = nullptr;
    nodeTestScriptNavigate_fn scriptNavigate = nullptr;
    nodeTestFireAlert_fn fireAlert = nullptr;
    nodeTestFireCreateView_fn fireCreateView = nullptr;
    nodeTestFireDownload_fn fireDownload = nullptr;
    nodeTestFireWindowClosing_fn fireWindowClosing = nullptr;
    nodeTestScriptCount_fn scriptCount = nullptr;
    nodeTestScriptText_fn scriptText = nullptr;
    nodeTestInputCount_fn inputCount = nullptr;
    nodeTestInputEntry_fn inputEntry = nullptr;
    nodeTestClearInput_fn clearInput = nullptr;
    nodeTestSetCursorType_fn setCursorType = nullptr;
    nodeTestSetCaret_fn setCaret = nullptr;
    nodeTestViewState_fn viewState = nullptr;
    nodeTestFinalizedRecords_fn finalizedRecords = nullptr;
};

// Loads the stand-in beside the test program (as the program does at start-up) once;
// false when it is not ready. Fills `control`.
bool StartEngine(NodeControl* control);

// The page calls a handler received, and whether it lets the chain go on.
class CallRecorder {
public:
    bool OnJsCall(void* param);
    bool OnJsCallToo(void* param);
    bool OnLoadDone(void* param);

    std::vector<sCmdParam> calls;
    std::vector<std::string> order;  // "first:name", "second:name"
    std::vector<int> loads;
    bool firstAnswer = true;
};

// HTTPS servers of one test authority, which the stand-in engine trusts while this
// lives (its certificate authority file, named by NODE_STANDIN_CA_FILE).
class SecureServers {
public:
    explicit SecureServers(int count);
    ~SecureServers();
    bool Started() const { return m_started; }
    fake_backend::FakeBackend& operator[](size_t i) { return *m_servers[i]; }

private:
    std::vector<std::unique_ptr<fake_backend::FakeBackend>> m_servers;
    std::string m_caFile;
    bool m_started = false;
};

// Helpers on views.
NodeTestViewState ViewState(const NodeControl& control, wkeWebView view);
std::string LastInput(const NodeControl& control, wkeWebView view);
std::string ScriptAt(const NodeControl& control, wkeWebView view, int index);
// Calls "qtCmdHandler.clientCall" with the texts, as a page script does.
int PageCall(const NodeControl& control, wkeWebView view, const std::vector<std::string>& args);
std::string Property(const NodeControl& control, wkeWebView view, const char* name);

}  // namespace WebPanelTest
