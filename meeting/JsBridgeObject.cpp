// The script bridge's native records and the engine callbacks that serve them. The
// engine owns every record it was handed and gives it back through JsBridgeFinalize;
// records reach their panel only through the shared JsBridgeLink, which the panel
// clears when it goes. UI thread only; no exception leaves a callback.
#include "meeting/JsBridgeObject.h"

#include <cstring>

#include "meeting/CWkeWebkitUI.h"
#include "meeting/sCmdParam.h"
#include "sdk/WebEngine.h"
#include "utils/Log.h"
#include "utils/TextFunctions.h"

namespace {

constexpr int kMaxArguments = 4;

void SetTypeName(jsData& header, const char* name)
{
    std::memset(header.typeName, 0, sizeof(header.typeName));
    std::strncpy(header.typeName, name, sizeof(header.typeName) - 1);
}

JsBridgeObject* ObjectOf(jsExecState es, jsValue value)
{
    jsData* data = jsGetData(es, value);
    if (!data || std::strcmp(data->typeName, "Object") != 0 || data->finalize != &JsBridgeFinalize)
        return nullptr;
    return reinterpret_cast<JsBridgeObject*>(data);
}

JsBridgeFunction* FunctionOf(jsExecState es, jsValue value)
{
    jsData* data = jsGetData(es, value);
    if (!data || std::strcmp(data->typeName, "Function") != 0 || data->finalize != &JsBridgeFinalize)
        return nullptr;
    return reinterpret_cast<JsBridgeFunction*>(data);
}

std::string ArgumentText(jsExecState es, int index)
{
    const char* text = jsToTempString(es, jsArg(es, index));
    return text ? std::string(text) : std::string();  // copied: the engine's text is temporary
}

// Whether the arrays and objects of a JSON text nest deeper than `bound`, read before
// the text is parsed: handlers copy and serialise parameters recursively. Brackets
// inside strings do not count; a text that is no JSON at all is left to the parser.
bool NestedDeeperThan(const std::string& json, int bound)
{
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < json.size(); ++i) {
        const char c = json[i];
        if (inString) {
            if (c == '\\')
                ++i;  // the escaped character, whatever it is
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > bound)
                return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// Fills `param` from the page's arguments; false (with the reason) when the call
// cannot be delivered whole.
bool ReadCall(jsExecState es, int argCount, sCmdParam* param, std::string* reason)
{
    const int count = argCount < kMaxArguments ? argCount : kMaxArguments;
    if (count >= 1)
        param->name = ArgumentText(es, 0);
    std::string json;
    if (count >= 2)
        json = ArgumentText(es, 1);
    if (count >= 3)
        param->arg3 = ArgumentText(es, 2);
    if (count >= 4)
        param->arg4 = ArgumentText(es, 3);
    if (!IsValidUtf8(param->name) || !IsValidUtf8(json) || !IsValidUtf8(param->arg3) || !IsValidUtf8(param->arg4)) {
        *reason = "a text is not valid UTF-8";
        return false;
    }
    if (count >= 2) {
        if (NestedDeeperThan(json, kMaxBridgeNesting)) {
            *reason = "its parameters are nested too deeply";
            return false;
        }
        if (json.empty()) {
            param->params = nlohmann::json::object();
        } else {
            param->params = nlohmann::json::parse(json, nullptr, false);
            if (param->params.is_discarded()) {
                *reason = "its parameters are not JSON";
                return false;
            }
        }
    }
    return true;
}

}  // namespace

JsBridgeObject* MakeJsBridgeObject(const std::shared_ptr<JsBridgeLink>& owner)
{
    auto* object = new JsBridgeObject();  // handed to the engine, freed by JsBridgeFinalize
    SetTypeName(object->header, "Object");
    object->header.propertyGet = &JsBridgeGetProperty;
    object->header.propertySet = &JsBridgeSetProperty;
    object->header.finalize = &JsBridgeFinalize;
    object->header.callAsFunction = nullptr;
    object->value = 0;
    object->owner = owner;
    return object;
}

jsValue WKE_CALL JsBridgeGetProperty(jsExecState es, jsValue object, const char* name)
{
    try {
        JsBridgeObject* self = ObjectOf(es, object);
        if (!self || !name)
            return jsUndefined();
        if (std::strcmp(name, "value") == 0)
            return jsInt(self->value);
        if (std::strcmp(name, "clientCall") == 0) {
            auto* function = new JsBridgeFunction();  // handed to the engine, freed by JsBridgeFinalize
            SetTypeName(function->header, "Function");
            function->header.propertyGet = nullptr;
            function->header.propertySet = nullptr;
            function->header.finalize = &JsBridgeFinalize;
            function->header.callAsFunction = &JsBridgeCall;
            function->owner = self->owner;
            return jsFunction(es, &function->header);
        }
    } catch (...) {
        LOG_ERROR(L"bridge property read failed");
    }
    return jsUndefined();
}

bool WKE_CALL JsBridgeSetProperty(jsExecState es, jsValue object, const char* name, jsValue value)
{
    JsBridgeObject* self = ObjectOf(es, object);
    if (!self || !name || std::strcmp(name, "value") != 0)
        return false;
    self->value = jsToInt(es, value);
    return true;
}

void WKE_CALL JsBridgeFinalize(jsData* data)
{
    if (!data)
        return;
    if (std::strcmp(data->typeName, "Function") == 0)
        delete reinterpret_cast<JsBridgeFunction*>(data);
    else
        delete reinterpret_cast<JsBridgeObject*>(data);
}

void FireJsCall(JsBridgeLink& owner, sCmdParam* param)
{
    // The source is the link's own: it stays while the caller holds the link, even
    // when a handler closes the panel.
    if (owner.control && owner.jsCallEvent.HasDelegates())
        owner.jsCallEvent.Fire(param);
}

jsValue WKE_CALL JsBridgeCall(jsExecState es, jsValue object, jsValue*, int argCount)
{
    try {
        JsBridgeFunction* self = FunctionOf(es, object);
        // The link is held for the whole call: a handler may close the panel.
        const std::shared_ptr<JsBridgeLink> owner = self ? self->owner : nullptr;
        if (!owner || !owner->control)
            return jsInt(0);
        if (!owner->control->IsBridgeTrusted()) {
            owner->control->ReportRefusedBridge("page call refused");
            return jsInt(0);
        }
        const auto param = std::make_shared<sCmdParam>();
        std::string reason;
        if (!ReadCall(es, argCount, param.get(), &reason)) {
            LOG_ERROR(L"page call " << Utf8ToWide(param->name) << L" refused: " << Utf8ToWide(reason));
            return jsInt(0);
        }
        FireJsCall(*owner, param.get());
    } catch (const std::exception& e) {
        LOG_ERROR(L"page call failed: " << Utf8ToWide(e.what()));
    } catch (...) {
        LOG_ERROR(L"page call failed");
    }
    return jsInt(0);
}
