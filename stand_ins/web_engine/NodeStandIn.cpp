// A stand-in for the web engine library "node.dll": off-screen views that fetch their
// address over HTTP(S), give the notifications in the order an engine gives them, draw
// a recognisable picture of the page, keep script values and native records, and
// record what the host asks of them. Pages are not run; a page may carry a block of
// bridge calls that the stand-in makes on its behalf, an address its script goes to,
// and a link that a test clicks (NodeTestControl.h). A redirect (https to http too) is
// given to the host as a navigation of the main frame before it is followed, and the
// host's "no" stops the load there (cancelled); the document's address is the one the
// redirects reached. Navigations come with the kind an engine gives: "other" for the
// program's loads, redirects and scripts, "link click" for links. A load that gets no
// reply at all leaves the page shown in place, its script still running (as an engine
// that draws no error page of its own keeps it); an error reply replaces it.
#include <windows.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdarg>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "sdk/WkeApi.h"
#include "stand_ins/web_engine/NodeStartHold.h"
#include "stand_ins/web_engine/NodeTestControl.h"

// One text in both encodings, so wkeGetStringW can hand out a pointer without converting. The
// strings given to callbacks are locals of the function that calls the host, so such a pointer
// dies when the callback returns and the host has to copy the text.
struct WkeStringTag {
    std::wstring wide;
    std::string utf8;
};

namespace {

// ---------------------------------------------------------------------------------
// Texts
// ---------------------------------------------------------------------------------

std::string Utf8(const std::wstring& text)
{
    // A length of 0 makes the Win32 conversion calls fail, so empty text is answered before them;
    // Wide does the same.
    if (text.empty())
        return std::string();
    // The length is passed explicitly, so no terminator is counted and n is exactly the number of
    // bytes: L"é" gives 2.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n, nullptr, nullptr);
    return out;
}

std::wstring Wide(const std::string& text)
{
    if (text.empty())
        return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(n, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0], n);
    return out;
}

WkeStringTag MakeString(const std::wstring& text)
{
    return WkeStringTag{text, Utf8(text)};
}

// Returns the full length in bytes even when the copy is cut, so a caller can tell: a text of 10
// bytes into a buffer of 4 copies 3 bytes and a terminator and returns 10. A null buffer or a size
// of 0 just asks for the length.
int CopyOut(const std::string& text, char* buf, int size)
{
    if (buf && size > 0) {
        const size_t n = text.size() < static_cast<size_t>(size - 1) ? text.size() : static_cast<size_t>(size - 1);
        memcpy(buf, text.data(), n);
        buf[n] = '\0';
    }
    return static_cast<int>(text.size());
}

// N is deduced from the array itself, so the cut at N - 1 characters and the terminator follow the
// size of the field being filled.
template <size_t N, class Char>
void CopyInto(Char (&out)[N], const std::basic_string<Char>& text)
{
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    std::copy(text.begin(), text.begin() + n, out);
    out[n] = 0;
}

// ---------------------------------------------------------------------------------
// Views and script values
// ---------------------------------------------------------------------------------

template <class F>
struct Slot {
    // A null fn means that nothing is registered; the callers test it before they call.
    F fn = nullptr;
    void* param = nullptr;
};

struct View;

// The address of this member of View is the jsExecState handle given to the host; ViewOf finds the
// view by comparing addresses. args holds the arguments of the call now running, which jsArg
// reads.
struct JsExecStateTagImpl {
    View* view = nullptr;
    std::vector<jsValue> args;
};

// The address of a View is its wkeWebView handle, and g_views owns it. Host callbacks may destroy
// the view or start another load, so code that goes on after a callback has to check Alive with an
// id taken beforehand, and loadSerial too if it belongs to a load.
struct View {
    int id = 0;
    int width = 0;
    int height = 0;
    float zoom = 1.0f;
    bool transparent = false;
    bool focused = false;
    std::string name;
    std::string userAgent;
    std::wstring requestedUrl;  // the address of the load under way
    std::wstring url;           // the current document's address
    std::wstring title;
    bool failed = false;
    bool loading = false;
    // Number of the newest load. It goes up when a load starts and when one is replaced; a posted
    // start or a fetch result that carries another number is ignored.
    int loadSerial = 0;
    int cursorType = 0;
    wkeRect caret = {0, 0, 0, 0};
    std::wstring devtoolsPath;
    int devtoolsOpened = 0;
    int faviconRequests = 0;
    int loadsStarted = 0;
    int loadsFinished = 0;
    int documentsReady = 0;
    // True while a kRepaint message is on its way, so several changes in a row lead to one paint
    // notification.
    bool paintPosted = false;

    Slot<wkeTitleChangedCallback> onTitle;
    Slot<wkeURLChangedCallback> onUrl;
    Slot<wkeNavigationCallback> onNavigation;
    Slot<wkeCreateViewCallback> onCreateView;
    Slot<wkeDocumentReadyCallback> onDocumentReady;
    Slot<wkeLoadUrlBeginCallback> onLoadUrlBegin;
    Slot<wkeLoadingFinishCallback> onLoadingFinish;
    Slot<wkeDownloadCallback> onDownload;
    Slot<wkePaintUpdatedCallback> onPaint;
    Slot<wkeAlertBoxCallback> onAlert;
    Slot<wkeWindowClosingCallback> onClosing;

    JsExecStateTagImpl exec;
    std::map<std::string, jsValue> globals;
    // A function value that nodeTestHoldClientCall keeps beyond its document. 0 means none: stored
    // values have a kind other than 0 in the top byte, so they cannot be 0.
    jsValue held = 0;
    std::vector<std::vector<std::string>> pageCalls;  // of the document being readied
    std::wstring navigateTo;  // where the current document's script goes once it is ready
    std::wstring link;        // the current document's first link
    bool scriptable = false;  // a loaded page is shown, whose script runs

    char mainFrame = 0;  // their addresses are the frame handles
    char subFrame = 0;
    // Filled by SetTemp before some of the notifications; its url points into tempUrl, so the two
    // must change together.
    wkeTempCallbackInfo temp = {sizeof(wkeTempCallbackInfo), nullptr, nullptr};
    std::string tempUrl;

    std::vector<std::string> scripts;
    std::vector<std::string> input;
};

std::map<int, std::unique_ptr<View>> g_views;  // by id
int g_nextViewId = 1;
int g_initCount = 0;
int g_finalized = 0;
HWND g_pump = nullptr;  // message-only window of the UI thread: results of fetches arrive here
std::string g_tempString;

// Compares the handle with the live views and does not dereference it, so null or the handle of a
// destroyed view gives nullptr.
View* Find(wkeWebView handle)
{
    for (auto& entry : g_views)
        if (reinterpret_cast<wkeWebView>(entry.second.get()) == handle)
            return entry.second.get();
    return nullptr;
}

// Checks the id as well as the address, because a new view may be allocated where a destroyed one
// was. The id is looked up first and view is just compared, so a dangling pointer may be passed.
bool Alive(View* view, int id)
{
    auto it = g_views.find(id);
    return it != g_views.end() && it->second.get() == view;
}

View* ViewOf(jsExecState es)
{
    for (auto& entry : g_views)
        if (reinterpret_cast<jsExecState>(&entry.second->exec) == es)
            return entry.second.get();
    return nullptr;
}

// Values: the kind in the top byte, an integer or a table id in the low 32 bits.
enum Kind : uint8_t { kUndefined = 0, kInt = 1, kString = 2, kObject = 3, kFunction = 4 };

// data is the host's native record, set for objects and functions and null for strings. View ids
// start at 1, so owner 0 belongs to no view and DropValuesOf passes it by.
struct Stored {
    Kind kind = kUndefined;
    std::string text;
    jsData* data = nullptr;
    int owner = 0;  // view id
};
std::map<uint32_t, Stored> g_values;
uint32_t g_nextValue = 1;

Kind KindOf(jsValue v)
{
    return static_cast<Kind>((static_cast<uint64_t>(v) >> 56) & 0xFF);
}

// Function number 5 becomes 0x0400000000000005, and the integer -1 becomes 0x01000000FFFFFFFF. The
// payload is unsigned so that a negative number is not sign-extended into the kind byte.
jsValue MakeValue(Kind kind, uint32_t payload)
{
    return static_cast<jsValue>((static_cast<uint64_t>(kind) << 56) | payload);
}

// Gives nullptr for integers, undefined, dropped values and values whose kind differs from the
// record's. The pointer lasts until the value is dropped, which host code can cause.
Stored* Lookup(jsValue v)
{
    const Kind kind = KindOf(v);
    if (kind != kString && kind != kObject && kind != kFunction)
        return nullptr;
    auto it = g_values.find(static_cast<uint32_t>(v & 0xFFFFFFFF));
    return it == g_values.end() || it->second.kind != kind ? nullptr : &it->second;
}

// Ids count upwards and are not handed out again after a drop, so an old value finds no newer
// record under its number. The record stays until Drop or the clean-up in Invoke erases it.
jsValue Store(Stored stored)
{
    const uint32_t id = g_nextValue++;
    const Kind kind = stored.kind;
    g_values[id] = std::move(stored);
    return MakeValue(kind, id);
}

// Function values being called, each with whether it was dropped meanwhile: a running
// function's record goes back only once its call has returned.
std::map<jsValue, bool> g_running;

// Drops a value: a native record goes back to its host through its finalizer, once.
void Drop(jsValue v)
{
    Stored* stored = Lookup(v);
    if (!stored)
        return;
    // The function is on the call stack, so its record must outlive the call. The drop is just
    // noted here, and the outermost Invoke carries it out after the host's function has returned.
    auto running = g_running.find(v);
    if (running != g_running.end()) {
        running->second = true;
        return;
    }
    jsData* data = stored->data;
    // The entry leaves the table before the finalizer runs. If the finalizer comes back to the
    // same value, Lookup finds nothing and the record is not finalized twice.
    g_values.erase(static_cast<uint32_t>(v & 0xFFFFFFFF));
    if (data) {
        // Counts records given up, whether or not they have a finalizer.
        ++g_finalized;
        if (data->finalize)
            data->finalize(data);
    }
}

// Drops every value a view's documents made (except the kept function when asked).
void DropValuesOf(View* view, bool keepHeld)
{
    // The values are collected first, because Drop erases from g_values and a finalizer may change
    // the table too, which would upset a loop running over it.
    std::vector<jsValue> doomed;
    for (auto& entry : g_values)
        if (entry.second.owner == view->id) {
            const jsValue v = MakeValue(entry.second.kind, entry.first);
            if (!(keepHeld && v == view->held))
                doomed.push_back(v);
        }
    // The names go before the values, so host code run by a finalizer finds no global that refers
    // to a dropped value.
    view->globals.clear();
    if (!keepHeld)
        view->held = 0;
    for (jsValue v : doomed)
        Drop(v);
}

// Calls a function value with texts as arguments; -1 when it is no callable function.
int Invoke(View* view, jsValue function, const std::vector<std::string>& texts)
{
    Stored* fn = Lookup(function);
    if (!fn || fn->kind != kFunction || !fn->data || !fn->data->callAsFunction)
        return -1;
    jsData* data = fn->data;
    std::vector<jsValue> args;
    // Argument texts have owner 0, so a page change or the end of the view during the call leaves
    // them in place; they are erased below once the call has returned.
    for (const std::string& text : texts)
        args.push_back(Store(Stored{kString, text, nullptr, 0}));
    const int id = view->id;
    // A host function may lead to another Invoke on the same view. Each call puts its own
    // arguments in and the previous ones back, so jsArg is right again in the outer call.
    std::vector<jsValue> saved = view->exec.args;
    view->exec.args = args;
    // emplace does not insert when the same function is already running. A nested call therefore
    // leaves the mark alone, and the outermost one removes it and carries out a drop that was put
    // off.
    const bool outermost = g_running.emplace(function, false).second;
    const jsValue result = data->callAsFunction(reinterpret_cast<jsExecState>(&view->exec), function,
                                                args.empty() ? nullptr : args.data(), static_cast<int>(args.size()));
    if (outermost) {
        const bool dropped = g_running[function];
        // The mark must go before Drop is called, or Drop would take the function for a running
        // one and put the drop off again.
        g_running.erase(function);
        if (dropped)
            Drop(function);
    }
    // These are strings without a native record, so they are erased directly with no finalizer to
    // call.
    for (jsValue v : args)
        g_values.erase(static_cast<uint32_t>(v & 0xFFFFFFFF));
    // The call may have destroyed the view, and exec with it, so the arguments are put back just
    // when the view still lives.
    if (Alive(view, id))
        view->exec.args = saved;
    // The low 32 bits go through uint32_t back to int, so a host result of -1 comes out as -1.
    // Results of other kinds count as 0.
    if (KindOf(result) == kInt)
        return static_cast<int>(static_cast<uint32_t>(result & 0xFFFFFFFF));
    return 0;
}

// Reads a property of a page global through its record's getter.
jsValue GetProperty(View* view, const char* global, const char* property)
{
    // Each failure answers 0, which is the same value as undefined (kind 0, payload 0), so callers
    // need a single test on the kind.
    auto it = view->globals.find(global);
    if (it == view->globals.end())
        return 0;
    Stored* object = Lookup(it->second);
    if (!object || !object->data || !object->data->propertyGet)
        return 0;
    return object->data->propertyGet(reinterpret_cast<jsExecState>(&view->exec), it->second, property);
}

// "qtCmdHandler.clientCall(...)" as a page makes it.
int ClientCall(View* view, const std::vector<std::string>& texts)
{
    // The id is taken before the getter runs, because the getter is host code and may destroy the
    // view. The function it returns is treated as a temporary: it is called once and dropped
    // afterwards, or dropped at once when it is of another kind.
    const int id = view->id;
    const jsValue function = GetProperty(view, "qtCmdHandler", "clientCall");
    if (!Alive(view, id))
        return -1;
    if (KindOf(function) != kFunction) {
        Drop(function);
        return -1;
    }
    const int result = Invoke(view, function, texts);
    // Works on the value alone, so it needs no live view. If the view was destroyed during the
    // call, Invoke has already carried out the noted drop and this one finds nothing.
    Drop(function);
    return result;
}

// ---------------------------------------------------------------------------------
// Notifications
// ---------------------------------------------------------------------------------

void SetTemp(View* view, bool mainFrame)
{
    // The address is that of the document shown, not of the notification: when a navigation is
    // announced, the host still reads the old page's address here. tempUrl belongs to the view, so
    // the pointer stays good until the next SetTemp or the end of the view.
    view->tempUrl = Utf8(view->url);
    view->temp.size = sizeof(wkeTempCallbackInfo);
    view->temp.frame = mainFrame ? static_cast<void*>(&view->mainFrame) : static_cast<void*>(&view->subFrame);
    view->temp.url = view->tempUrl.c_str();
}

// Each Give* answers false when the view went away inside the callback.
bool GiveUrlChanged(View* view, const std::wstring& url)
{
    // Taken before the callback, because view may not be read afterwards until Alive has confirmed
    // it.
    const int id = view->id;
    if (view->onUrl.fn) {
        WkeStringTag text = MakeString(url);
        view->onUrl.fn(reinterpret_cast<wkeWebView>(view), view->onUrl.param, &text);
    }
    return Alive(view, id);
}

bool GiveTitleChanged(View* view)
{
    const int id = view->id;
    if (view->onTitle.fn) {
        WkeStringTag text = MakeString(view->title);
        view->onTitle.fn(reinterpret_cast<wkeWebView>(view), view->onTitle.param, &text);
    }
    return Alive(view, id);
}

bool GiveDocumentReady(View* view)
{
    const int id = view->id;
    // Counted whether or not the host has registered a callback, as loadsFinished is in
    // GiveLoadingFinish.
    ++view->documentsReady;
    SetTemp(view, true);
    if (view->onDocumentReady.fn)
        view->onDocumentReady.fn(reinterpret_cast<wkeWebView>(view), view->onDocumentReady.param);
    return Alive(view, id);
}

bool GiveLoadingFinish(View* view, const std::wstring& url, wkeLoadingResult result, const std::wstring& reason,
                       bool mainFrame)
{
    const int id = view->id;
    ++view->loadsFinished;
    SetTemp(view, mainFrame);
    if (view->onLoadingFinish.fn) {
        WkeStringTag address = MakeString(url);
        WkeStringTag why = MakeString(reason);
        view->onLoadingFinish.fn(reinterpret_cast<wkeWebView>(view), view->onLoadingFinish.param, &address, result,
                                 &why);
    }
    return Alive(view, id);
}

bool GiveNavigation(View* view, const std::wstring& url, bool* goOn,
                    wkeNavigationType type = WKE_NAVIGATION_TYPE_OTHER)
{
    // Without a callback goOn stays true and the navigation proceeds. Callers look at the return
    // value first: when it is false the view is gone, and the host's answer no longer matters.
    const int id = view->id;
    *goOn = true;
    SetTemp(view, true);
    if (view->onNavigation.fn) {
        WkeStringTag text = MakeString(url);
        *goOn = view->onNavigation.fn(reinterpret_cast<wkeWebView>(view), view->onNavigation.param, type, &text);
    }
    return Alive(view, id);
}

void GivePaint(View* view)
{
    // Cleared before the callback, so a change the host makes inside it can post a further
    // repaint. Nothing reads the view after the callback, which is why no Alive check follows; the
    // whole view is reported as changed.
    view->paintPosted = false;
    if (view->onPaint.fn)
        view->onPaint.fn(reinterpret_cast<wkeWebView>(view), view->onPaint.param, nullptr, 0, 0, view->width,
                         view->height);
}

// Messages of the pump window. kFetchDone carries a FetchResult in lParam, which the receiver owns
// and deletes. kStartLoad and kRepaint carry a view id in wParam, and kStartLoad the load's serial
// in lParam.
constexpr UINT kFetchDone = WM_APP + 1;
constexpr UINT kStartLoad = WM_APP + 2;
constexpr UINT kRepaint = WM_APP + 3;

// Posts the id and not the pointer, so a view destroyed before the message arrives is simply not
// found.
void PostRepaint(View* view)
{
    if (g_pump && !view->paintPosted) {
        view->paintPosted = true;
        PostMessageW(g_pump, kRepaint, static_cast<WPARAM>(view->id), 0);
    }
}

// ---------------------------------------------------------------------------------
// Loading
// ---------------------------------------------------------------------------------

struct FetchResult {
    // Holds the view's id and serial but no pointer to the view, because the result is filled on
    // another thread while the UI thread may destroy the view or replace the load.
    int viewId = 0;
    int serial = 0;
    int hops = 0;    // redirects followed so far
    int status = 0;  // 0: no reply
    std::string body;
    std::string finalUrl;
    std::string redirectTo;  // a redirect to follow (after asking the host)
    std::string error;
};

struct UrlParts {
    std::string origin;  // scheme://host[:port]
    std::string target;  // path and query
};

bool SplitUrl(const std::string& url, UrlParts* out)
{
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos)
        return false;
    const std::string name = url.substr(0, scheme);
    if (name != "http" && name != "https")
        return false;
    size_t pathAt = url.find_first_of("/?#", scheme + 3);
    out->origin = url.substr(0, pathAt);
    out->target = pathAt == std::string::npos ? "/" : url.substr(pathAt);
    const size_t hash = out->target.find('#');
    if (hash != std::string::npos)
        out->target.erase(hash);
    if (out->target.empty() || out->target[0] != '/')
        out->target.insert(0, "/");
    return out->origin.size() > scheme + 3;
}

// Where a redirect leads: an absolute address, one without a scheme, a path from the
// root, or a path relative to the current one.
std::string Resolve(const std::string& current, const std::string& location)
{
    // An absolute location needs nothing from the current address and is returned unchanged.
    if (location.compare(0, 7, "http://") == 0 || location.compare(0, 8, "https://") == 0)
        return location;
    // When the current address is not HTTP(S), such as about:blank, parts stays empty. A location
    // "/x" then remains "/x", and Fetch reports it as an unsupported address.
    UrlParts parts;
    SplitUrl(current, &parts);
    if (location.compare(0, 2, "//") == 0)
        return current.substr(0, current.find(':') + 1) + location;
    if (!location.empty() && location[0] == '/')
        return parts.origin + location;
    const std::string path = parts.target.substr(0, parts.target.find('?'));
    return parts.origin + path.substr(0, path.rfind('/') + 1) + location;
}

// One request, on a thread of its own; the reply (or the redirect it asks for) goes
// back to the UI thread's pump.
void Fetch(FetchResult result, std::string url)
{
    // Runs off the UI thread and touches no View: it works on its own copies, and g_pump is the
    // one piece of shared state it reads.
    char caFile[MAX_PATH] = {};
    // A certificate file named in the environment replaces the default trust for https, which lets
    // a test server use its own certificate. It is read anew for each request.
    const bool ownTrust = GetEnvironmentVariableA("NODE_STANDIN_CA_FILE", caFile, MAX_PATH) > 0;
    UrlParts parts;
    if (!SplitUrl(url, &parts)) {
        result.error = "unsupported address";
    } else {
        httplib::Client client(parts.origin);
        // Seconds and microseconds: 5 s to connect, 15 s to read. A server that does not answer
        // ends as an error and not as a load without an end.
        client.set_connection_timeout(5, 0);
        client.set_read_timeout(15, 0);
        if (ownTrust)
            client.set_ca_cert_path(caFile);
        // The client does not follow redirects by default, so a 3xx reply arrives here and can be
        // put to the host first.
        auto reply = client.Get(parts.target.c_str());
        if (!reply) {
            result.error = httplib::to_string(reply.error());
        } else {
            const std::string location = reply->get_header_value("Location");
            // A 3xx reply without a Location header has nowhere to lead and is handed on as an
            // ordinary reply with its status.
            if (reply->status >= 300 && reply->status < 400 && !location.empty()) {
                // hops counts the redirects already followed, so ten are followed and the eleventh
                // ends the load with an error.
                if (result.hops == 10)
                    result.error = "too many redirects";
                else
                    result.redirectTo = Resolve(url, location);
            } else {
                result.status = reply->status;
                result.body = reply->body;
                result.finalUrl = url;
            }
        }
    }
    // The result goes to the heap because it has to outlive this thread. Once the message is
    // posted PumpProc owns it; if posting fails, it is still owned here and deleted.
    auto* done = new FetchResult(std::move(result));
    if (!PostMessageW(g_pump, kFetchDone, 0, reinterpret_cast<LPARAM>(done)))
        delete done;
}

// Gives the text between the first open marker at or after from and the next close marker. A
// missing marker and an empty content both give an empty string, so callers treat the two alike.
// The match is exact, including case.
std::string Between(const std::string& text, const std::string& open, const std::string& close, size_t from = 0)
{
    size_t a = text.find(open, from);
    if (a == std::string::npos)
        return std::string();
    a += open.size();
    const size_t b = text.find(close, a);
    return b == std::string::npos ? std::string() : text.substr(a, b - a);
}

std::vector<std::vector<std::string>> PageCalls(const std::string& body)
{
    std::vector<std::vector<std::string>> calls;
    const std::string open = "<script type=\"" NODE_CLIENT_CALLS_SCRIPT_TYPE "\">";
    // Visits each block of the bridge-call type in page order, so the calls of several blocks are
    // made one after the other.
    for (size_t at = body.find(open); at != std::string::npos; at = body.find(open, at + open.size())) {
        // Parsing is told not to throw. Broken or empty text gives a discarded value, which is not
        // an array, so the block is skipped.
        const nlohmann::json list = nlohmann::json::parse(Between(body, open, "</script>", at), nullptr, false);
        if (!list.is_array())
            continue;
        for (const auto& call : list) {
            if (!call.is_array())
                continue;
            // The block [["open", 5, true], 7] gives one call with the texts "open", "5" and
            // "true". Strings go over without quotes, other values as their JSON text, and the
            // entry 7 is skipped because it is not an array.
            std::vector<std::string> args;
            for (const auto& arg : call)
                args.push_back(arg.is_string() ? arg.get<std::string>() : arg.dump());
            calls.push_back(args);
        }
    }
    return calls;
}

void StartFetch(View* view, const std::string& url, int hops)
{
    // The serial is copied as it stands now; FinishLoad compares it with the view's to see whether
    // this load is still wanted.
    FetchResult job;
    job.viewId = view->id;
    job.serial = view->loadSerial;
    job.hops = hops;
    // Needs no network, but the result is still posted and not handled here, so that the caller
    // returns before FinishLoad runs, as with a real fetch.
    if (url == "about:blank") {
        job.status = 200;
        job.finalUrl = url;
        auto* done = new FetchResult(std::move(job));
        PostMessageW(g_pump, kFetchDone, 0, reinterpret_cast<LPARAM>(done));
        return;
    }
    // The thread is detached and given copies of the job and the address, so nothing has to wait
    // for it when the load is replaced or the view goes away.
    std::thread(Fetch, std::move(job), url).detach();
}

// The request of a load whose navigation the host let go on: the host may take it over.
void Request(View* view, int serial)
{
    // Copied, because the callback may start another load that overwrites requestedUrl.
    const std::wstring url = view->requestedUrl;
    if (view->onLoadUrlBegin.fn) {
        const std::string narrow = Utf8(url);
        const int id = view->id;
        const bool takenOver =
            view->onLoadUrlBegin.fn(reinterpret_cast<wkeWebView>(view), view->onLoadUrlBegin.param, narrow.c_str(), nullptr);
        // The order matters: the serial may be read just after Alive has confirmed the view. A
        // different serial means the callback started another load, and this one ends without a
        // further word.
        if (!Alive(view, id) || serial != view->loadSerial)
            return;
        if (takenOver) {  // the stand-in has no jobs to hand over: the host gets nothing
            // Cleared before the notification. If the host loads a new address inside it,
            // wkeLoadURLW then sees no load under way and does not report this one as cancelled a
            // second time.
            view->loading = false;
            GiveLoadingFinish(view, url, WKE_LOADING_CANCELED, L"request taken over", true);
            return;
        }
    }
    StartFetch(view, Utf8(url), 0);
}

// A load begins: navigation (which may cancel it), then the request.
void BeginLoad(View* view, int serial)
{
    // A newer load has replaced the one this message was posted for; its cancellation was already
    // reported at that moment.
    if (serial != view->loadSerial)
        return;
    const std::wstring url = view->requestedUrl;
    bool goOn = true;
    // GiveNavigation is asked first because the serial may not be read from a view that is gone.
    // The same pair of tests, in this order, follows the later callbacks of a load.
    if (!GiveNavigation(view, url, &goOn) || serial != view->loadSerial)
        return;
    if (!goOn) {
        view->loading = false;
        GiveLoadingFinish(view, url, WKE_LOADING_CANCELED, L"navigation cancelled", true);
        return;
    }
    Request(view, serial);
}

// The reply came: the document (or the failure) replaces the old one.
void FinishLoad(const FetchResult& result)
{
    // Looked up by id, as the view may have been destroyed while the request ran; the result is
    // then thrown away.
    auto it = g_views.find(result.viewId);
    if (it == g_views.end())
        return;
    View* view = it->second.get();
    if (result.serial != view->loadSerial)
        return;
    const int id = view->id;
    const int serial = view->loadSerial;
    // Copied because the callbacks below may start a load that changes it. After redirects it is
    // still the address first asked for, not the one that replied.
    const std::wstring requested = view->requestedUrl;
    if (!result.redirectTo.empty()) {
        // A redirect is a navigation of the main frame: the host is asked before the
        // new address is requested, and may stop the load there.
        const std::wstring next = Wide(result.redirectTo);
        bool goOn = true;
        if (!GiveNavigation(view, next, &goOn) || serial != view->loadSerial)
            return;
        if (!goOn) {
            view->loading = false;
            GiveLoadingFinish(view, next, WKE_LOADING_CANCELED, L"redirect cancelled", true);
            return;
        }
        // The serial stays the same, so the redirected request belongs to the same load; hops goes
        // up by one so that Fetch can stop a circle of redirects.
        StartFetch(view, result.redirectTo, result.hops + 1);
        return;
    }
    // Cleared before the notifications below, so that a load the host starts inside one of them
    // does not report this load as cancelled.
    view->loading = false;
    if (result.status == 0 && view->scriptable) {
        // Nothing came back to replace the page shown: it stays, and its script runs on.
        GiveLoadingFinish(view, requested, WKE_LOADING_FAILED, Wide(result.error), true);
        return;
    }
    // The old document's values go back to the host before the new document is announced. The held
    // function is kept, so a test can call it after its page has gone.
    DropValuesOf(view, true);
    view->pageCalls.clear();
    view->navigateTo.clear();
    view->link.clear();
    // Any status other than 200 counts as a failure below, and its page has no script.
    view->scriptable = result.status == 200;
    if (result.status != 200) {
        view->failed = true;
        // A failed load shows the address that was asked for. For a 404 the title becomes "HTTP
        // 404" and the reason "HTTP status 404"; with no reply at all, both are the error text of
        // the fetch.
        view->url = requested;
        view->title = result.status ? L"HTTP " + std::to_wstring(result.status) : Wide(result.error);
        const std::wstring reason = result.status ? L"HTTP status " + std::to_wstring(result.status) : Wide(result.error);
        // The failure picture is painted and the finish is given, but no address, title or
        // document-ready notification comes before it.
        PostRepaint(view);
        GiveLoadingFinish(view, requested, WKE_LOADING_FAILED, reason, true);
        return;
    }
    view->failed = false;
    view->url = Wide(result.finalUrl);
    std::string title = Between(result.body, "<title>", "</title>");
    // A page without a title, or with an empty one, is shown under its address.
    view->title = title.empty() ? view->url : Wide(title);
    view->pageCalls = PageCalls(result.body);
    const std::string navigateTo =
        Between(result.body, "<script type=\"" NODE_NAVIGATE_TO_SCRIPT_TYPE "\">", "</script>");
    // Relative addresses are resolved against finalUrl, because after a redirect the document's
    // base is where it was found, not where it was asked for.
    view->navigateTo = navigateTo.empty() ? std::wstring() : Wide(Resolve(result.finalUrl, navigateTo));
    const std::string link = Between(result.body, "<a href=\"", "\"");
    view->link = link.empty() ? std::wstring() : Wide(Resolve(result.finalUrl, link));
    // The order for a good load is address, title, document ready, the page's bridge calls, and
    // then the finish. Each step runs host code, so the rest is given up as soon as the view is
    // gone or another load has begun.
    if (!GiveUrlChanged(view, view->url) || serial != view->loadSerial)
        return;
    if (!GiveTitleChanged(view) || serial != view->loadSerial)
        return;
    if (!GiveDocumentReady(view) || serial != view->loadSerial)
        return;
    std::vector<std::vector<std::string>> calls;
    // Moved into a local, because a host function may destroy the view or load another page while
    // the loop runs, and the list being walked has to survive that.
    calls.swap(view->pageCalls);
    for (const auto& call : calls) {
        ClientCall(view, call);
        if (!Alive(view, id) || serial != view->loadSerial)
            return;
    }
    if (!view->navigateTo.empty()) {
        // The page's script moves it on before its load has finished: the load goes on
        // to the new address (unless the host says no), and finishes there.
        const std::wstring next = view->navigateTo;
        bool goOn = true;
        if (!GiveNavigation(view, next, &goOn) || serial != view->loadSerial)
            return;
        if (goOn) {
            // The serial is kept and loadsStarted does not go up, so the host sees one load with
            // one finish. StartFetch is called directly, without the load-begin callback that
            // Request gives. If the host said no, the code below finishes the load on the current
            // page.
            view->loading = true;
            view->requestedUrl = next;
            StartFetch(view, Utf8(next), 0);
            return;
        }
    }
    PostRepaint(view);
    GiveLoadingFinish(view, view->url, WKE_LOADING_SUCCEEDED, std::wstring(), true);
}

// A navigation the page shown starts (its link, its script): the host is asked first;
// then the load under way gives way (cancelled) and the address is loaded. 1 when the
// host let it go on.
int PageNavigates(View* view, std::wstring target, wkeNavigationType type)
{
    // target is taken by value because callers pass the view's own link, which a callback can
    // change or destroy along with the view.
    const int id = view->id;
    bool goOn = true;
    if (!GiveNavigation(view, target, &goOn, type) || !goOn)
        return 0;
    if (view->loading) {
        // Raised before the notification, so that the fetch still running is out of date whatever
        // the host does inside the callback.
        ++view->loadSerial;
        view->loading = false;
        if (!GiveLoadingFinish(view, view->requestedUrl, WKE_LOADING_CANCELED, L"replaced", true) ||
            !Alive(view, id))
            return 1;
    }
    ++view->loadSerial;
    ++view->loadsStarted;
    view->loading = true;
    view->requestedUrl = target;
    // Called directly and not through kStartLoad, because BeginLoad would ask the host about the
    // same navigation a second time.
    Request(view, view->loadSerial);
    return 1;
}

LRESULT CALLBACK PumpProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == kFetchDone) {
        // Takes over the result that Fetch or StartFetch put on the heap, so it is freed even when
        // FinishLoad finds the view gone or the load replaced.
        std::unique_ptr<FetchResult> result(reinterpret_cast<FetchResult*>(lParam));
        FinishLoad(*result);
        return 0;
    }
    if (message == kStartLoad) {
        auto it = g_views.find(static_cast<int>(wParam));
        if (it != g_views.end())
            BeginLoad(it->second.get(), static_cast<int>(lParam));
        return 0;
    }
    if (message == kRepaint) {
        auto it = g_views.find(static_cast<int>(wParam));
        if (it != g_views.end())
            GivePaint(it->second.get());
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Finds the module that contains PumpProc by its address, which gives this library's own handle
// and not that of the program that loaded it. The reference count is left alone, so nothing has to
// be released.
HMODULE ThisModule()
{
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&PumpProc), &module);
    return module;
}

void EnsurePump()
{
    // The window belongs to the thread that first gets here, and posted messages are handled when
    // that thread runs its message loop. Loads and repaints go forward only while it does.
    if (g_pump)
        return;
    WNDCLASSW wc = {};
    wc.lpfnWndProc = PumpProc;
    wc.hInstance = ThisModule();
    wc.lpszClassName = L"NodeStandInPump";
    RegisterClassW(&wc);
    g_pump = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
}

// ---------------------------------------------------------------------------------
// The picture
// ---------------------------------------------------------------------------------

void Render(View* view, uint32_t* out, int pitchBytes)
{
    const int w = view->width;
    const int h = view->height;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down, so row 0 of pixels is the top row, as in the
    // buffer filled below.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Without a bitmap there is nothing to draw on; the caller's buffer is left as it was.
    if (!dib || !bits) {
        if (dib)
            DeleteObject(dib);
        DeleteDC(dc);
        return;
    }
    uint32_t* pixels = static_cast<uint32_t*>(bits);
    const uint32_t band = view->failed ? kNodeFailedBandColor : kNodeBandColor;
    // The band at the top takes one colour, which tells a failed load from a good one. Below it, a
    // cell is dark when its column and row numbers add up to an odd number: column 1, row 2 gives
    // 3, so dark; column 2, row 2 gives 4, so light.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[y * w + x] = y < kNodeBandHeight ? band
                                : (((x / kNodeCheckerSize) + (y / kNodeCheckerSize)) & 1) ? kNodeCheckerDark
                                                                                          : kNodeCheckerLight;
    HGDIOBJ oldBitmap = SelectObject(dc, dib);
    // Anti-aliasing is turned off, so the text adds its plain colour to the picture and no blended
    // shades around the letters.
    HFONT font = CreateFontW(-16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY, DEFAULT_PITCH, L"Microsoft YaHei");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    RECT titleRect = {8, 4, w - 8, 24};
    DrawTextW(dc, view->title.c_str(), -1, &titleRect, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    RECT urlRect = {8, 25, w - 8, 45};
    DrawTextW(dc, view->url.c_str(), -1, &urlRect, DT_SINGLELINE | DT_NOPREFIX | DT_PATH_ELLIPSIS);
    // GDI may still have drawing calls queued. They must be finished before the pixels are read
    // directly from memory.
    GdiFlush();
    // The old objects are selected back first, because a font or bitmap should not be deleted
    // while a device context still has it selected.
    SelectObject(dc, oldFont);
    DeleteObject(font);
    SelectObject(dc, oldBitmap);
    // A pitch of 0 or less means rows without padding: a width of 100 gives 400 bytes. A given
    // pitch is in bytes and has to be at least the width times 4, which is why the row address
    // below is computed on a char pointer.
    const int pitch = pitchBytes > 0 ? pitchBytes : w * 4;
    for (int y = 0; y < h; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(out) + static_cast<size_t>(y) * pitch);
        for (int x = 0; x < w; ++x)
            row[x] = pixels[y * w + x] | 0xFF000000u;  // text leaves the alpha at 0
    }
    DeleteObject(dib);
    DeleteDC(dc);
}

void Log(View* view, const char* format, ...)
{
    // A longer line is cut to 159 characters and a terminator.
    char line[160];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    view->input.push_back(line);
}

// The lines a view records (scripts run, input given).
using Lines = std::vector<std::string> View::*;

int LineCount(wkeWebView handle, Lines lines)
{
    View* view = Find(handle);
    return view ? static_cast<int>((view->*lines).size()) : 0;
}

// -1 marks an unknown view or an index out of range; otherwise the result is the full length of
// the line, even if the buffer took less of it.
int LineAt(wkeWebView handle, Lines lines, int index, char* buf, int size)
{
    View* view = Find(handle);
    if (!view || index < 0 || index >= static_cast<int>((view->*lines).size()))
        return -1;
    return CopyOut((view->*lines)[index], buf, size);
}

void ClearLines(wkeWebView handle, Lines lines)
{
    if (View* view = Find(handle))
        (view->*lines).clear();
}

// The member pointer picks the slot, so a single function serves the different callback types. A
// view has one slot per notification: a later call replaces the earlier one, and a null fn takes
// it out.
template <class F>
void Register(wkeWebView handle, Slot<F> View::*slot, F fn, void* param)
{
    if (View* view = Find(handle)) {
        (view->*slot).fn = fn;
        (view->*slot).param = param;
    }
}

}  // namespace

// =================================================================================
// The engine's entry points that the program calls
// =================================================================================

extern "C" {

void WKE_CALL wkeInitializeEx(const wkeSettings*)
{
    // Comes before the count goes up, so on a first start wkeIsInitialize still answers false
    // until this returns.
    HoldEngineStartForTest();
    ++g_initCount;
    EnsurePump();
}

bool WKE_CALL wkeIsInitialize()
{
    return g_initCount > 0;
}

wkeWebView WKE_CALL wkeCreateWebView()
{
    // Needed here as well, because loads and repaints are posted to the pump, and a view may be
    // created without wkeInitializeEx having been called.
    EnsurePump();
    auto view = std::make_unique<View>();
    view->id = g_nextViewId++;
    view->exec.view = view.get();
    // Taken before the pointer is moved into the map; moving a unique_ptr does not move the View,
    // so the handle and exec.view stay right.
    wkeWebView handle = reinterpret_cast<wkeWebView>(view.get());
    g_views[view->id] = std::move(view);
    return handle;
}

void WKE_CALL wkeDestroyWebView(wkeWebView handle)
{
    View* view = Find(handle);
    if (!view)
        return;
    // The view's records go back to their host first; later notifications find nothing.
    DropValuesOf(view, false);
    g_views.erase(view->id);
}

void WKE_CALL wkeSetZoomFactor(wkeWebView handle, float factor)
{
    if (View* view = Find(handle))
        view->zoom = factor;
}

void WKE_CALL wkeSetName(wkeWebView handle, const char* name)
{
    if (View* view = Find(handle))
        view->name = name ? name : "";
}

void WKE_CALL wkeSetTransparent(wkeWebView handle, bool transparent)
{
    if (View* view = Find(handle))
        view->transparent = transparent;
}

void WKE_CALL wkeSetUserAgent(wkeWebView handle, const char* userAgent)
{
    if (View* view = Find(handle))
        view->userAgent = userAgent ? userAgent : "";
}

void WKE_CALL wkeResize(wkeWebView handle, int width, int height)
{
    View* view = Find(handle);
    if (!view)
        return;
    // Negative sizes become 0, and wkePaint draws nothing while either side is 0.
    view->width = width > 0 ? width : 0;
    view->height = height > 0 ? height : 0;
    PostRepaint(view);
}

void WKE_CALL wkeLoadURLW(wkeWebView handle, const wchar_t* url)
{
    View* view = Find(handle);
    if (!view || !url)
        return;
    const int id = view->id;
    if (view->loading) {  // the load under way gives way to the new one
        // Raised before the host is told, so that the old load's posted start or fetch result is
        // already out of date.
        ++view->loadSerial;
        view->loading = false;
        if (!GiveLoadingFinish(view, view->requestedUrl, WKE_LOADING_CANCELED, L"replaced", true) || !Alive(view, id))
            return;
    }
    ++view->loadSerial;
    ++view->loadsStarted;
    view->loading = true;
    view->requestedUrl = url;
    // The load begins from the message loop, so the host gets no navigation callback for it inside
    // this call. With two calls in a row on a new view, the first posts serial 1, the second
    // raises it to 2 and then 3 and posts 3; the message with 1 is ignored.
    PostMessageW(g_pump, kStartLoad, static_cast<WPARAM>(view->id), static_cast<LPARAM>(view->loadSerial));
}

void WKE_CALL wkePaint(wkeWebView handle, void* bits, int pitch)
{
    View* view = Find(handle);
    if (!view || !bits || view->width <= 0 || view->height <= 0)
        return;
    Render(view, static_cast<uint32_t*>(bits), pitch);
}

int WKE_CALL wkeGetCursorInfoType(wkeWebView handle)
{
    View* view = Find(handle);
    return view ? view->cursorType : 0;
}

wkeRect WKE_CALL wkeGetCaretRect(wkeWebView handle)
{
    View* view = Find(handle);
    return view ? view->caret : wkeRect{0, 0, 0, 0};
}

bool WKE_CALL wkeFireMouseEvent(wkeWebView handle, unsigned message, int x, int y, unsigned flags)
{
    View* view = Find(handle);
    if (view)
        Log(view, "mouse 0x%x %d %d 0x%x", message, x, y, flags);
    // The answer says that the view exists and the event was recorded, not that a page handled it.
    // The other input functions answer in the same way.
    return view != nullptr;
}

bool WKE_CALL wkeFireContextMenuEvent(wkeWebView handle, int x, int y, unsigned flags)
{
    View* view = Find(handle);
    if (view)
        Log(view, "contextmenu %d %d 0x%x", x, y, flags);
    return view != nullptr;
}

bool WKE_CALL wkeFireMouseWheelEvent(wkeWebView handle, int x, int y, int delta, unsigned flags)
{
    View* view = Find(handle);
    if (view)
        Log(view, "wheel %d %d %d 0x%x", x, y, delta, flags);
    return view != nullptr;
}

bool WKE_CALL wkeFireKeyUpEvent(wkeWebView handle, unsigned code, unsigned flags, bool systemKey)
{
    View* view = Find(handle);
    if (view)
        Log(view, "keyup %u 0x%x %d", code, flags, systemKey ? 1 : 0);
    return view != nullptr;
}

bool WKE_CALL wkeFireKeyDownEvent(wkeWebView handle, unsigned code, unsigned flags, bool systemKey)
{
    View* view = Find(handle);
    if (view)
        Log(view, "keydown %u 0x%x %d", code, flags, systemKey ? 1 : 0);
    return view != nullptr;
}

bool WKE_CALL wkeFireKeyPressEvent(wkeWebView handle, unsigned code, unsigned flags, bool systemKey)
{
    View* view = Find(handle);
    if (view)
        Log(view, "keypress %u 0x%x %d", code, flags, systemKey ? 1 : 0);
    return view != nullptr;
}

void WKE_CALL wkeSetFocus(wkeWebView handle)
{
    if (View* view = Find(handle)) {
        view->focused = true;
        Log(view, "focus");
    }
}

void WKE_CALL wkeKillFocus(wkeWebView handle)
{
    if (View* view = Find(handle)) {
        view->focused = false;
        Log(view, "killfocus");
    }
}

// Just records the path and counts the call; the callback is not called.
void WKE_CALL wkeShowDevtools(wkeWebView handle, const wchar_t* path, wkeOnShowDevtoolsCallback, void*)
{
    if (View* view = Find(handle)) {
        view->devtoolsPath = path ? path : L"";
        ++view->devtoolsOpened;
    }
}

void WKE_CALL wkeOnTitleChanged(wkeWebView v, wkeTitleChangedCallback fn, void* p) { Register(v, &View::onTitle, fn, p); }
void WKE_CALL wkeOnURLChanged(wkeWebView v, wkeURLChangedCallback fn, void* p) { Register(v, &View::onUrl, fn, p); }
void WKE_CALL wkeOnNavigation(wkeWebView v, wkeNavigationCallback fn, void* p) { Register(v, &View::onNavigation, fn, p); }
void WKE_CALL wkeOnCreateView(wkeWebView v, wkeCreateViewCallback fn, void* p) { Register(v, &View::onCreateView, fn, p); }
void WKE_CALL wkeOnDocumentReady(wkeWebView v, wkeDocumentReadyCallback fn, void* p)
{
    Register(v, &View::onDocumentReady, fn, p);
}
void WKE_CALL wkeOnLoadUrlBegin(wkeWebView v, wkeLoadUrlBeginCallback fn, void* p)
{
    Register(v, &View::onLoadUrlBegin, fn, p);
}
void WKE_CALL wkeOnLoadingFinish(wkeWebView v, wkeLoadingFinishCallback fn, void* p)
{
    Register(v, &View::onLoadingFinish, fn, p);
}
void WKE_CALL wkeOnDownload(wkeWebView v, wkeDownloadCallback fn, void* p) { Register(v, &View::onDownload, fn, p); }
void WKE_CALL wkeOnPaintUpdated(wkeWebView v, wkePaintUpdatedCallback fn, void* p) { Register(v, &View::onPaint, fn, p); }
void WKE_CALL wkeOnAlertBox(wkeWebView v, wkeAlertBoxCallback fn, void* p) { Register(v, &View::onAlert, fn, p); }
void WKE_CALL wkeOnWindowClosing(wkeWebView v, wkeWindowClosingCallback fn, void* p) { Register(v, &View::onClosing, fn, p); }

// Points into the view, so the contents change with the next notification that fills them, and the
// pointer ends with the view. The host has to read what it needs during the callback.
wkeTempCallbackInfo* WKE_CALL wkeGetTempCallbackInfo(wkeWebView handle)
{
    View* view = Find(handle);
    return view ? &view->temp : nullptr;
}

bool WKE_CALL wkeIsMainFrame(wkeWebView handle, wkeWebFrameHandle frame)
{
    View* view = Find(handle);
    // The frame handles are the addresses of two members of the view, so the main frame of another
    // view does not match.
    return view && frame == static_cast<void*>(&view->mainFrame);
}

int WKE_CALL wkeNetGetFavicon(wkeWebView handle, wkeNetFaviconCallback, void*)
{
    View* view = Find(handle);
    if (!view)
        return 0;
    // The request is counted and answered with 1, but the callback is not called.
    ++view->faviconRequests;
    return 1;
}

const wchar_t* WKE_CALL wkeGetStringW(const wkeString text)
{
    return text ? text->wide.c_str() : L"";
}

jsValue WKE_CALL wkeRunJS(wkeWebView handle, const char* script)
{
    // The script is recorded for the tests and not run, so the result is undefined whatever the
    // script says.
    if (View* view = Find(handle))
        view->scripts.push_back(script ? script : "");
    return MakeValue(kUndefined, 0);
}

jsExecState WKE_CALL wkeGlobalExec(wkeWebView handle)
{
    View* view = Find(handle);
    return view ? reinterpret_cast<jsExecState>(&view->exec) : nullptr;
}

jsValue WKE_CALL jsObject(jsExecState es, jsData* data)
{
    View* view = ViewOf(es);
    // From here on the value table is in charge of data and gives it back through its finalizer
    // when the value is dropped. If es belongs to no view, the owner is 0 and the value does not
    // go with any page.
    return Store(Stored{kObject, std::string(), data, view ? view->id : 0});
}

jsValue WKE_CALL jsFunction(jsExecState es, jsData* data)
{
    View* view = ViewOf(es);
    return Store(Stored{kFunction, std::string(), data, view ? view->id : 0});
}

void WKE_CALL jsSetGlobal(jsExecState es, const char* name, jsValue value)
{
    View* view = ViewOf(es);
    if (!view || !name)
        return;
    auto it = view->globals.find(name);
    const jsValue old = it == view->globals.end() ? 0 : it->second;
    // The new value is in place before the old one is dropped, so a finalizer that looks at the
    // global finds the new value.
    view->globals[name] = value;
    // Setting the same value again must not finalize a record still in use, and the held function
    // stays until it is released.
    if (old && old != value && old != view->held)
        Drop(old);
}

jsData* WKE_CALL jsGetData(jsExecState, jsValue value)
{
    Stored* stored = Lookup(value);
    return stored ? stored->data : nullptr;
}

jsValue WKE_CALL jsArg(jsExecState es, int index)
{
    View* view = ViewOf(es);
    if (!view || index < 0 || index >= static_cast<int>(view->exec.args.size()))
        return MakeValue(kUndefined, 0);
    return view->exec.args[index];
}

// All views share one buffer, so the pointer is good until the next call; a caller that needs two
// texts has to copy the first.
const char* WKE_CALL jsToTempString(jsExecState, jsValue value)
{
    switch (KindOf(value)) {
    case kInt:
        g_tempString = std::to_string(static_cast<int>(static_cast<uint32_t>(value & 0xFFFFFFFF)));
        break;
    case kString: {
        Stored* stored = Lookup(value);
        g_tempString = stored ? stored->text : "undefined";
        break;
    }
    case kObject:
        g_tempString = "[object Object]";
        break;
    case kFunction:
        g_tempString = "function () { [native code] }";
        break;
    default:
        g_tempString = "undefined";
    }
    return g_tempString.c_str();
}

int WKE_CALL jsToInt(jsExecState, jsValue value)
{
    if (KindOf(value) == kInt)
        return static_cast<int>(static_cast<uint32_t>(value & 0xFFFFFFFF));
    if (KindOf(value) == kString) {
        Stored* stored = Lookup(value);
        // atoi reads the leading number, so "12px" gives 12 and "abc" gives 0.
        return stored ? atoi(stored->text.c_str()) : 0;
    }
    return 0;
}

jsValue WKE_CALL jsInt(int value)
{
    return MakeValue(kInt, static_cast<uint32_t>(value));
}

jsValue WKE_CALL jsUndefined()
{
    return MakeValue(kUndefined, 0);
}

// =================================================================================
// Test control
// =================================================================================

int WKE_CALL nodeTestClientCall(wkeWebView handle, int argc, const char* const* argv)
{
    View* view = Find(handle);
    if (!view)
        return -1;
    std::vector<std::string> texts;
    // Null entries become empty texts, so the number of arguments and their positions stay as the
    // test gave them.
    for (int i = 0; i < argc; ++i)
        texts.push_back(argv[i] ? argv[i] : "");
    return ClientCall(view, texts);
}

int WKE_CALL nodeTestGetProperty(wkeWebView handle, const char* name, char* buf, int size)
{
    View* view = Find(handle);
    if (!view || !view->globals.count("qtCmdHandler")) {
        // The buffer reads "undefined" here too; it is the return value 0 that tells a missing
        // view or object from a property that is itself undefined, for which the result is 1.
        CopyOut("undefined", buf, size);
        return 0;
    }
    const int id = view->id;
    const jsValue value = GetProperty(view, "qtCmdHandler", name);
    // The text is copied out before the value is dropped below, because afterwards the value can
    // no longer be looked up.
    CopyOut(jsToTempString(nullptr, value), buf, size);
    if (Alive(view, id) && (KindOf(value) == kFunction || KindOf(value) == kObject))
        Drop(value);  // a temporary of the page's script
    return 1;
}

int WKE_CALL nodeTestSetProperty(wkeWebView handle, const char* name, int value)
{
    View* view = Find(handle);
    if (!view)
        return -1;
    auto it = view->globals.find("qtCmdHandler");
    Stored* object = it == view->globals.end() ? nullptr : Lookup(it->second);
    if (!object || !object->data || !object->data->propertySet)
        return -1;
    // 1 or 0 is the host setter's own answer; -1 above means there was no setter to ask.
    return object->data->propertySet(reinterpret_cast<jsExecState>(&view->exec), it->second, name, jsInt(value)) ? 1 : 0;
}

int WKE_CALL nodeTestHoldClientCall(wkeWebView handle)
{
    View* view = Find(handle);
    if (!view)
        return 0;
    const int id = view->id;
    const jsValue function = GetProperty(view, "qtCmdHandler", "clientCall");
    if (!Alive(view, id))
        return 0;
    if (KindOf(function) != kFunction) {
        Drop(function);
        return 0;
    }
    // The view keeps one function at a time, so the earlier one goes back to the host before the
    // new one takes its place.
    if (view->held)
        Drop(view->held);
    view->held = function;
    return 1;
}

int WKE_CALL nodeTestCallHeld(wkeWebView handle, int argc, const char* const* argv)
{
    View* view = Find(handle);
    if (!view || !view->held)
        return -1;
    std::vector<std::string> texts;
    for (int i = 0; i < argc; ++i)
        texts.push_back(argv[i] ? argv[i] : "");
    // The function may be released from inside its own call: held is passed by value, and Drop
    // puts the finalizer off until Invoke has the result.
    return Invoke(view, view->held, texts);
}

void WKE_CALL nodeTestReleaseHeld(wkeWebView handle)
{
    View* view = Find(handle);
    if (!view || !view->held)
        return;
    const jsValue held = view->held;
    // Cleared before the drop, so a finalizer that comes back here finds nothing held.
    view->held = 0;
    Drop(held);
}

int WKE_CALL nodeTestDropGlobal(wkeWebView handle, const char* name)
{
    View* view = Find(handle);
    if (!view || !name)
        return 0;
    auto it = view->globals.find(name);
    if (it == view->globals.end())
        return 0;
    const jsValue value = it->second;
    // The name is removed before the value is dropped, so a finalizer does not find it among the
    // globals any more. A function that is also held keeps its record.
    view->globals.erase(it);
    if (value != view->held)
        Drop(value);
    return 1;
}

void WKE_CALL nodeTestFireDocumentReady(wkeWebView handle)
{
    if (View* view = Find(handle))
        GiveDocumentReady(view);
}

void WKE_CALL nodeTestFireLoadingFinish(wkeWebView handle, int result, int mainFrame)
{
    // Goes the same way as a real finish, so loadsFinished goes up as well, though loading and the
    // page shown are left alone.
    if (View* view = Find(handle))
        GiveLoadingFinish(view, view->url, static_cast<wkeLoadingResult>(result), std::wstring(), mainFrame != 0);
}

int WKE_CALL nodeTestFireNavigation(wkeWebView handle, const wchar_t* url)
{
    View* view = Find(handle);
    if (!view)
        return 0;
    bool goOn = true;
    GiveNavigation(view, url ? url : L"", &goOn);
    // goOn is a local, so the answer can be given even if the host destroyed the view in the
    // callback.
    return goOn ? 1 : 0;
}

void WKE_CALL nodeTestFireUrlChanged(wkeWebView handle, const wchar_t* url)
{
    if (View* view = Find(handle))
        GiveUrlChanged(view, url ? url : L"");
}

int WKE_CALL nodeTestFollowLink(wkeWebView handle)
{
    View* view = Find(handle);
    // The link is empty before the first page, after a failed load that replaced the page, and on
    // a page without a matching link.
    if (!view || view->link.empty())
        return 0;
    return PageNavigates(view, view->link, WKE_NAVIGATION_TYPE_LINKCLICK);
}

int WKE_CALL nodeTestScriptNavigate(wkeWebView handle, const wchar_t* url)
{
    View* view = Find(handle);
    // A page that failed to load, or no page yet, has no script that could navigate.
    if (!view || !view->scriptable || !url)
        return 0;
    return PageNavigates(view, Wide(Resolve(Utf8(view->url), Utf8(url))), WKE_NAVIGATION_TYPE_OTHER);
}

void WKE_CALL nodeTestFireAlert(wkeWebView handle, const wchar_t* text)
{
    View* view = Find(handle);
    if (view && view->onAlert.fn) {
        WkeStringTag message = MakeString(text ? text : L"");
        view->onAlert.fn(handle, view->onAlert.param, &message);
    }
}

wkeWebView WKE_CALL nodeTestFireCreateView(wkeWebView handle, const wchar_t* url)
{
    View* view = Find(handle);
    if (!view || !view->onCreateView.fn)
        return nullptr;
    WkeStringTag address = MakeString(url ? url : L"");
    return view->onCreateView.fn(handle, view->onCreateView.param, WKE_NAVIGATION_TYPE_LINKCLICK, &address, nullptr);
}

int WKE_CALL nodeTestFireDownload(wkeWebView handle, const char* url)
{
    View* view = Find(handle);
    if (!view || !view->onDownload.fn)
        return -1;
    // 1 or 0 is the host's answer; -1 above means that no callback is registered or the view is
    // unknown.
    return view->onDownload.fn(handle, view->onDownload.param, url ? url : "") ? 1 : 0;
}

int WKE_CALL nodeTestFireWindowClosing(wkeWebView handle)
{
    View* view = Find(handle);
    if (!view || !view->onClosing.fn)
        return -1;
    return view->onClosing.fn(handle, view->onClosing.param) ? 1 : 0;
}

int WKE_CALL nodeTestScriptCount(wkeWebView handle)
{
    return LineCount(handle, &View::scripts);
}

int WKE_CALL nodeTestScriptText(wkeWebView handle, int index, char* buf, int size)
{
    return LineAt(handle, &View::scripts, index, buf, size);
}

void WKE_CALL nodeTestClearScripts(wkeWebView handle)
{
    ClearLines(handle, &View::scripts);
}

int WKE_CALL nodeTestInputCount(wkeWebView handle)
{
    return LineCount(handle, &View::input);
}

int WKE_CALL nodeTestInputEntry(wkeWebView handle, int index, char* buf, int size)
{
    return LineAt(handle, &View::input, index, buf, size);
}

void WKE_CALL nodeTestClearInput(wkeWebView handle)
{
    ClearLines(handle, &View::input);
}

void WKE_CALL nodeTestSetCursorType(wkeWebView handle, int type)
{
    if (View* view = Find(handle))
        view->cursorType = type;
}

void WKE_CALL nodeTestSetCaret(wkeWebView handle, int x, int y, int width, int height)
{
    if (View* view = Find(handle))
        view->caret = wkeRect{x, y, width, height};
}

int WKE_CALL nodeTestViewState(wkeWebView handle, NodeTestViewState* state)
{
    View* view = Find(handle);
    if (!view || !state)
        return 0;
    *state = NodeTestViewState();
    state->width = view->width;
    state->height = view->height;
    state->zoom = view->zoom;
    state->transparent = view->transparent;
    state->focused = view->focused;
    // The double negation turns each pointer into 0 or 1, so the sum runs from 0 to 11, one for
    // each slot of the view.
    state->callbacksRegistered = !!view->onTitle.fn + !!view->onUrl.fn + !!view->onNavigation.fn +
                                 !!view->onCreateView.fn + !!view->onDocumentReady.fn + !!view->onLoadUrlBegin.fn +
                                 !!view->onLoadingFinish.fn + !!view->onDownload.fn + !!view->onPaint.fn +
                                 !!view->onAlert.fn + !!view->onClosing.fn;
    state->loadsStarted = view->loadsStarted;
    state->loadsFinished = view->loadsFinished;
    state->documentsReady = view->documentsReady;
    state->faviconRequests = view->faviconRequests;
    state->devtoolsOpened = view->devtoolsOpened;
    // The state has arrays of fixed size, so a long name, address or title arrives cut but
    // terminated.
    CopyInto(state->name, view->name);
    CopyInto(state->userAgent, view->userAgent);
    CopyInto(state->url, view->url);
    CopyInto(state->title, view->title);
    CopyInto(state->devtoolsPath, view->devtoolsPath);
    return 1;
}

int WKE_CALL nodeTestLiveViews()
{
    return static_cast<int>(g_views.size());
}

int WKE_CALL nodeTestFinalizedRecords()
{
    return g_finalized;
}

int WKE_CALL nodeTestInitCount()
{
    return g_initCount;
}

void WKE_CALL nodeTestStartThreadsAtOnce(int count)
{
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i)
        threads.emplace_back([] { std::this_thread::yield(); });
    // Each thread has to be joined before the vector goes away, since destroying a std::thread
    // that is still joinable ends the program.
    for (std::thread& thread : threads)
        thread.join();
}

}  // extern "C"

// The entry points match the types the program binds them with.
#define WKE_USED(name) static_assert(std::is_same<decltype(&name), name##_fn>::value, #name);
// Expands to nothing, so entries listed as unused need no function here. For the used ones, a
// signature that differs from the type the program binds stops the build.
#define WKE_UNUSED(name)
#include "sdk/WkeEntryList.h"
#undef WKE_USED
#undef WKE_UNUSED
static_assert(std::is_same<decltype(&wkeInitializeEx), wkeInitializeEx_fn>::value, "wkeInitializeEx");
