#pragma once
// The native records behind the page global "qtCmdHandler" and its function
// "clientCall", and the engine callbacks that serve them. The program allocates each
// record and hands it to the engine, which owns it from then on and gives it back
// through JsBridgeFinalize. UI thread only: the engine calls back inside calls into it.
#include <memory>

#include "sdk/WkeApi.h"
#include "ui_framework/core/CDelegateChain.h"

class CWkeWebkitUI;
struct sCmdParam;

// What every record of one web panel shares with the panel: the panel while it lives,
// and the panel's two event sources. The panel clears `control` first thing in its
// destructor, so a record that the engine keeps longer (a page may keep "clientCall"
// in a variable) reaches nothing. The event sources live here so that a handler that
// closes the panel's window while an event fires does not pull the firing source away
// under the firer, which holds the link for the whole firing.
struct JsBridgeLink {
    CWkeWebkitUI* control = nullptr;
    CDelegateChain jsCallEvent;
    CDelegateChain loadDoneEvent;
};

// "qtCmdHandler": the engine's record header, then the page's "value" and the panel.
struct JsBridgeObject {
    jsData header;  // first: the engine hands back the header's address
    int value = 0;
    std::shared_ptr<JsBridgeLink> owner;
};

// "clientCall": holds the panel link by a counted reference of its own, never the
// object record, which the engine may finalise first.
struct JsBridgeFunction {
    jsData header;
    std::shared_ptr<JsBridgeLink> owner;
};

// A new "qtCmdHandler" record for the panel behind `owner`.
JsBridgeObject* MakeJsBridgeObject(const std::shared_ptr<JsBridgeLink>& owner);

jsValue WKE_CALL JsBridgeGetProperty(jsExecState es, jsValue object, const char* name);
bool WKE_CALL JsBridgeSetProperty(jsExecState es, jsValue object, const char* name, jsValue value);
void WKE_CALL JsBridgeFinalize(jsData* data);
jsValue WKE_CALL JsBridgeCall(jsExecState es, jsValue object, jsValue* args, int argCount);

// Hands one call to the panel's JsCallEvent when the panel lives and has handlers.
void FireJsCall(JsBridgeLink& owner, sCmdParam* param);

// The deepest nesting of arrays and objects a page call's parameters may have.
constexpr int kMaxBridgeNesting = 64;
