// CWkeWebkitUI, the script bridge side: installing "qtCmdHandler" in trusted pages and
// running "jsCall" in the page. UI thread only.
#include <string>

#include "meeting/CWkeWebkitUI.h"
#include "meeting/JsBridgeObject.h"
#include "sdk/WebEngine.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"
#include "utils/UrlRedaction.h"

namespace {

// U+2028 and U+2029 end a line inside a script string: written as escapes.
void EscapeLineSeparators(std::string& text)
{
    ReplaceAll(text, "\xE2\x80\xA8", "\\u2028");
    ReplaceAll(text, "\xE2\x80\xA9", "\\u2029");
}

// `text` as a quoted script string; false when it is not valid UTF-8.
bool QuoteForScript(const std::string& text, std::string* out)
{
    try {
        *out = nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    EscapeLineSeparators(*out);
    return true;
}

}  // namespace

void WKE_CALL CWkeWebkitUI::OnDocumentReady(wkeWebView view, void* param)
{
    auto* self = static_cast<CWkeWebkitUI*>(param);
    if (!self || !self->Alive())
        return;
    self->InstallBridge(view);
}

void CWkeWebkitUI::InstallBridge(wkeWebView view)
{
    if (!m_origins.IsCurrentPageTrusted()) {
        ReportRefusedBridge("bridge not installed");
        return;
    }
    jsExecState es = wkeGlobalExec(view);
    // Each document gets a record of its own; the engine owns it from here on.
    JsBridgeObject* object = MakeJsBridgeObject(m_link);
    jsSetGlobal(es, "qtCmdHandler", jsObject(es, &object->header));
}

void CWkeWebkitUI::ReportRefusedBridge(const char* what)
{
    ++m_refusedBridge;
    const std::string& trusted = m_origins.TrustedOrigin();
    LOG_ERROR(Utf8ToWide(what) << L": the page " << RedactUrlPassword(m_origins.CurrentUrl())
                               << L" is not of the trusted origin "
                               << (trusted.empty() ? std::wstring(L"(none: not https, or redirected off it)")
                                                   : Utf8ToWide(trusted))
                               << L" nor an allowed one");
}

std::string CWkeWebkitUI::BuildJsCallScript(const std::string& name, const nlohmann::json& value,
                                            const std::string& arg3, const std::string& arg4)
{
    std::string serialised;
    try {
        serialised = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
    } catch (const nlohmann::json::exception&) {
        return std::string();
    }
    EscapeLineSeparators(serialised);
    std::string quotedName, quoted3, quoted4;
    if (!QuoteForScript(name, &quotedName) || !QuoteForScript(arg3, &quoted3) || !QuoteForScript(arg4, &quoted4))
        return std::string();
    // The value as a JSON literal, which is a script expression of the same value; it
    // is never evaluated as script text of its own.
    return "jsCall(" + quotedName + ", " + serialised + ", " + quoted3 + ", " + quoted4 + ")";
}

void CWkeWebkitUI::CallJs(const std::string& name, const nlohmann::json& value, const std::string& arg3,
                          const std::string& arg4)
{
    const std::string script = BuildJsCallScript(name, value, arg3, arg4);
    if (script.empty()) {
        LOG_ERROR(L"page call " << Utf8ToWide(name) << L" dropped: its value or texts are not valid UTF-8");
        return;
    }
    OutputDebugStringW((L"evaluateJavaScript: " + RedactUrlPassword(Utf8ToWide(script))).c_str());
    if (m_view)
        wkeRunJS(m_view, script.c_str());
}
