#pragma once
#include <windows.h>
#include <commctrl.h>

#include "ui_framework/core/CUiPtrArray.h"
#include "ui_framework/core/CUiString.h"
#include "ui_framework/core/CUiStringMap.h"
#include "ui_framework/core/INotifyUI.h"
#include "ui_framework/core/IMessageFilterUI.h"
#include "ui_framework/core/ITranslateAccelerator.h"
#include "ui_framework/core/UiResourceTypes.h"
#include "ui_framework/core/UiThread.h"

namespace SkinUI {

class CControlUI;

// Makes a new control for a skin tag word, or returns null when the word is not
// its own (see CSkinManager::GetControlFactories).
typedef CControlUI* (*UiControlFactory)(LPCWSTR tag);

struct SkinZipHandle;
struct TUiTimer;

// The per-window manager of the UI framework: one lives in every skinned
// window object. It keeps the window's skin resources and settings
// (CSkinManager.cpp, CSkinManagerResources.cpp), turns window messages into
// control events and paints (window messages), and keeps the control tree,
// focus, timers and notifications (control tree). The process-wide skin source
// and shared resources are statics here. UI thread only (asserted in debug).
class CSkinManager {
public:
    class HandlerScope;  // see the control tree part below

    CSkinManager();
    ~CSkinManager();
    CSkinManager(const CSkinManager&) = delete;
    CSkinManager& operator=(const CSkinManager&) = delete;

    // ---- Construction and binding -----------------------------------------
    void BindWindow(HWND hwnd, LPCWSTR name = nullptr);
    LPCWSTR GetName() const { return m_name; }
    HWND GetHostWindow() const { return m_hwnd; }
    HDC GetHostDC() const { return m_hdcWindow; }
    HBITMAP GetOffscreenBitmap() const { return m_hbmpOffscreen; }
    CControlUI* GetRootControl() const { return m_root; }
    POINT GetLastMousePos() const { return m_lastMouse; }
    SIZE GetInitialSize() const { return m_initialSize; }
    SIZE GetMinTrackSize() const { return m_minTrack; }
    SIZE GetMaxTrackSize() const { return m_maxTrack; }
    SIZE GetCornerSize() const { return m_cornerSize; }
    const RECT& GetSizeBorder() const { return m_sizeBorder; }
    const RECT& GetCaptionArea() const { return m_caption; }
    bool IsNoActivate() const { return m_noActivate; }
    bool IsShowDirty() const { return m_showDirty; }
    BYTE GetWindowOpacity() const { return m_windowOpacity; }
    BYTE GetLayeredOpacity() const { return m_layeredAlpha; }
    const TUiImageDraw& GetLayeredImage() const { return m_layeredImage; }

    // ---- Process-wide statics ---------------------------------------------
    static HINSTANCE GetModuleInstance();
    // The overlay program's instance setter; the main program leaves it null.
    static void SetModuleInstance(HINSTANCE instance);
    static HINSTANCE GetResourceModule();
    static CUiString GetModuleFolder();
    static void SetSkinFolder(LPCWSTR path);
    static const CUiString& GetSkinFolder();
    static void UseSkinZipFile(LPCWSTR name, bool keepOpen = true);
    // `data` stays the caller's and must outlive every use of the archive.
    static void UseSkinZipInMemory(const void* data, unsigned int size);
    static const CUiString& GetSkinZipName();
    static SkinZipHandle* GetSkinZipHandle();
    static bool IsSkinZipCached();
    // Process-wide list of control factories (each a UiControlFactory stored as
    // a pointer): the dialog builder asks them in list order for every tag word
    // that is not the framework's own. The controls library adds its factory.
    static CUiPtrArray* GetControlFactories();
    static bool GetGlobalHsl(short& hue, short& saturation, short& lightness);
    static const CUiPtrArray& GetManagers();
    static HPEN GetOutlinePen();
    // "UpdateLayeredWindow" of User32.dll, looked up by SetLayered; null when missing.
    static void* GetUpdateLayeredWindowEntry();
    // Multi-language texts of the shared set, by number.
    static void AddLanguageText(int id, LPCWSTR text);
    static LPCWSTR GetLanguageText(int id);
    // Replaces every %{N} token that has a language text.
    static void ExpandLanguageTokens(CUiString& text);
    // Frees the shared resources and closes the skin archive (end of process, tests).
    static void ReleaseSharedResources();

    // ---- Colours ------------------------------------------------------------
    DWORD GetDisabledTextColor() const { return m_resources.disabledTextColor; }
    DWORD GetBaseTextColor() const { return m_resources.textColor; }
    DWORD GetLinkColor() const { return m_resources.linkColor; }
    DWORD GetLinkHoverColor() const { return m_resources.linkHoverColor; }
    DWORD GetSelectedBkColor() const { return m_resources.selectedBkColor; }
    void SetDisabledTextColor(DWORD argb, bool shared = false);
    void SetBaseTextColor(DWORD argb, bool shared = false);
    void SetLinkColor(DWORD argb, bool shared = false);
    void SetLinkHoverColor(DWORD argb, bool shared = false);
    void SetSelectedBkColor(DWORD argb, bool shared = false);

    // ---- Fonts ----------------------------------------------------------------
    HFONT CreateFontEntry(int id, LPCWSTR face, int size, bool bold, bool underline, bool italic, bool shared = false);
    void ReplaceDefaultFont(LPCWSTR face, int size, bool bold, bool underline, bool italic, bool shared = false);
    HFONT GetFontHandle(int id);
    HFONT FindFontHandle(LPCWSTR face, int size, bool bold, bool underline, bool italic);
    TUiFont* GetFontEntry(int id);
    TUiFont* GetFontEntryByHandle(HFONT font);
    TUiFont* GetDefaultFontEntry();
    void ClearFonts(bool shared = false);

    // ---- Images ---------------------------------------------------------------
    TUiImage* LoadImageEntry(LPCWSTR name, LPCWSTR type = nullptr, DWORD mask = 0, bool colorAdjust = false,
                             bool shared = false);
    TUiImage* FindImageEntry(LPCWSTR name);
    TUiImage* GetOrLoadImage(LPCWSTR name, LPCWSTR type = nullptr, DWORD mask = 0, bool colorAdjust = false);
    void ClearImages(bool shared = false);

    // ---- Attribute lists per control class -------------------------------------
    void SetClassDefaults(LPCWSTR classWord, LPCWSTR attributeList, bool shared = false);
    LPCWSTR GetClassDefaults(LPCWSTR classWord);
    void ClearClassDefaults(bool shared = false);
    void ShareAllResources(bool share);
    bool IsSharingAllResources() const { return m_shareAll; }

    // ---- Custom window attributes and option groups ---------------------------
    void AddExtraWindowAttribute(LPCWSTR name, LPCWSTR value);
    LPCWSTR GetExtraWindowAttribute(LPCWSTR name);
    void ClearExtraWindowAttributes();
    bool JoinOptionGroup(LPCWSTR group, CControlUI* control);
    void LeaveOptionGroup(LPCWSTR group, CControlUI* control);
    CUiPtrArray* GetOptionGroupMembers(LPCWSTR group);
    void ClearOptionGroups();

    // ---- Window settings --------------------------------------------------------
    void ApplyWindowAttribute(LPCWSTR name, LPCWSTR value);
    void SetInitialSize(int cx, int cy);
    void SetSizeBorder(const RECT& border);
    void SetCaptionArea(const RECT& caption);
    void SetCornerSize(int cx, int cy);
    void SetMinTrackSize(int cx, int cy);
    void SetMaxTrackSize(int cx, int cy);
    void SetShowDirty(bool show);
    void SetNoActivate(bool noActivate);
    void SetWindowOpacity(BYTE alpha);
    void SetLayeredOpacity(BYTE alpha);
    void SetLayered(bool layered);
    void SetLayeredImage(LPCWSTR description);
    void MarkDirty(const RECT& rc);
    void MarkAllDirty();
    void RequestLayout();
    void UseVirtualWindows(bool on);
    bool IsVirtualWindowsOn() const { return m_virtualWindows; }

    // ---- Window messages, input events and painting (CSkinManagerInput.cpp / CSkinManagerPaint.cpp)
    bool HandleWindowMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    bool FilterLoopMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);
    static bool PreDispatchMessage(MSG* msg);
    bool RunAccelerators(MSG* msg);
    static WORD GetModifierKeys();
    bool IsMouseCaptured() const { return m_mouseCaptured; }
    void CaptureMouse();
    void ReleaseMouse();
    bool IsInPaint() const { return m_inPaint; }
    void SetInPaint(bool inPaint) { m_inPaint = inPaint; }
    bool IsLayered() const { return m_layered; }
    // PreDispatchMessage offers thread messages (no window) to this hook first.
    // The application installs the kernel's dispatcher here, so that every
    // message loop (RunModal and the controls' own loops too) runs the pending
    // UI tasks. Null: thread messages are not looked at.
    typedef bool (*ThreadMessageHook)(const MSG* msg);
    static void SetThreadMessageHook(ThreadMessageHook hook);
    static ThreadMessageHook GetThreadMessageHook();

private:
    static constexpr UINT_PTR kLayeredTimerId = 0x2000;  // the layered repaint tick (10 ms)
    // Control timers take Win32 ids from this base up, apart from the ids that
    // windows use for their own timers (small numbers) and kLayeredTimerId.
    static constexpr UINT_PTR kControlTimerBase = 0x10000;
    static constexpr UINT_PTR kControlTimerLast = 0x7FFFFFFF;
    bool HandleWindowMessageNow(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                                const HandlerScope* scope);
    void RunPaintPass();
    void PutFirstPicture(HDC paintDc, const RECT& paint);
    void FreeOffscreenBuffers();
    void PrintLayeredChildWindows(const RECT& paint);
    void ComposeLayeredOutput(const RECT& paint, int width, int height);
    void PrintClientInto(HDC hdc, LPARAM flags);
    void TrackMouseMove(WPARAM wParam, LPARAM lParam);
    bool ShowToolTipAt(WPARAM wParam, LPARAM lParam);
    CUiString m_toolTipText;  // what the tooltip window shows

public:

    // ---- Control tree, focus, timers, notifications and lookup (CSkinManagerTree.cpp)
    bool AttachRoot(CControlUI* control);
    // Attaches a subtree and registers its names. `init` false re-attaches a
    // subtree whose controls were initialised already.
    bool AdoptControls(CControlUI* control, CControlUI* parent = nullptr, bool init = true);
    void ForgetControl(CControlUI* control);
    void DeferDelete(CControlUI* control);
    void PostAsyncFlush();
    // The WM_APP+1 handling: delivers the queued notifications, then deletes
    // the deferred controls. While a handler of this manager runs (a nested
    // modal loop inside a click handler, say) nothing is delivered or deleted:
    // the flush is posted again once the outermost handler has returned.
    void FlushAsyncNotifications();

    // Marks a stretch of code as a handler of this manager (window messages,
    // loop filters, notification delivery). Deferred deletions and queued
    // notifications wait until no scope is open. When the manager is destroyed
    // while scopes are open (a handler closed the window), every open scope is
    // told so (ManagerDestroyed) and must not touch the manager again; the
    // control tree is then destroyed by the outermost scope as it closes, after
    // the handlers on the stack have returned.
    class HandlerScope {
    public:
        explicit HandlerScope(CSkinManager& manager);
        ~HandlerScope();
        HandlerScope(const HandlerScope&) = delete;
        HandlerScope& operator=(const HandlerScope&) = delete;
        bool ManagerDestroyed() const { return m_dead; }

    private:
        friend class CSkinManager;
        CSkinManager* m_manager;
        HandlerScope* m_outer;
        bool m_dead = false;
        CUiPtrArray m_orphans;  // controls left to destroy by the outermost scope
    };
    bool IsHandlerRunning() const { return m_handlerDepth > 0; }
    bool RenameControl(CControlUI* control, LPCWSTR newName);
    // Removes the name-map entry `name` when it is the control's own (a control
    // that takes a name the manager refused must leave no entry behind).
    void DropControlName(CControlUI* control, LPCWSTR name);

    void SendNotification(CControlUI* sender, LPCWSTR type, WPARAM wParam = 0, LPARAM lParam = 0,
                          bool async = false, bool allowRepeats = false);
    void DeliverNotification(tagTNotifyUI& msg, bool async = false, bool allowRepeats = false);
    bool AddNotifyReceiver(INotifyUI* receiver);
    bool RemoveNotifyReceiver(INotifyUI* receiver);

    CControlUI* GetFocusControl() const { return m_focus; }
    // The control the left button was pressed on, while it is held (else null).
    CControlUI* GetClickControl() const { return m_click; }
    void SetFocusControl(CControlUI* control, bool focusWindow = true);
    void MarkFocusPending(CControlUI* control);
    bool MoveFocusToNextTabStop(bool forward = true);
    // This window holds the keyboard: no other window is the foreground window (its
    // top-level window is, or none is), and the window with the keyboard focus is its
    // own window or a native window inside it, not another skinned window.
    bool HoldsKeyboard() const;
    // `control` shows its focus mark (focus border, focused look): it is focused and
    // enabled, and its window holds the keyboard.
    bool ShowsFocusMark(const CControlUI* control) const;
    // Redraws the focus control, whose mark follows the keyboard between windows.
    void RedrawFocusMark();
    // Scrolls every scrolling container around `control` so that it is in view.
    void ScrollIntoView(CControlUI* control);

    bool SetControlTimer(CControlUI* control, UINT ownId, UINT elapse);
    bool KillControlTimer(CControlUI* control, UINT ownId);
    void KillControlTimers(CControlUI* control);
    void KillAllTimers();
    // WM_TIMER: sends TUiEventType::Timer to the control of the first running
    // timer of this window with that Win32 id; false when there is none.
    bool RouteTimer(UINT_PTR win32Id, LPARAM lParam);
    // The Win32 id under which the control timer (`control`, `ownId`) runs on
    // this window; false when it is not running. Lets tests fire it at once.
    bool FindControlTimer(CControlUI* control, UINT ownId, UINT_PTR& win32Id) const;

    CControlUI* FindControlByName(LPCWSTR name) const;
    CControlUI* FindControlAt(POINT pt) const;
    CControlUI* FindNamedControlBelow(CControlUI* parent, LPCWSTR name) const;
    CUiPtrArray* CollectControlsOfClass(CControlUI* parent, LPCWSTR classWord);
    CUiPtrArray* GetCollectedControls() { return &m_foundControls; }

    bool AddWindowFilter(IMessageFilterUI* filter);
    bool RemoveWindowFilter(IMessageFilterUI* filter);
    bool AddLoopFilter(IMessageFilterUI* filter);
    bool RemoveLoopFilter(IMessageFilterUI* filter);
    bool AddAccelerator(ITranslateAccelerator* translator);
    bool RemoveAccelerator(ITranslateAccelerator* translator);
    bool AddAfterPaintControl(CControlUI* control);
    bool RemoveAfterPaintControl(CControlUI* control);
    void AddMouseLeaveWatcher(CControlUI* control);
    bool RemoveMouseLeaveWatcher(CControlUI* control);
    bool AddChildWindow(CControlUI* control, HWND child);
    bool RemoveChildWindow(HWND child);
    RECT GetChildWindowRect(HWND child) const;

private:
    // Records of the tab-stop and Alt-shortcut searches (control tree).
    struct TabStopSearch {
        CControlUI* focus;
        CControlUI* last;  // last tab stop seen
        bool forward;
        bool nextIsIt;
    };
    struct ShortcutSearch {
        WCHAR ch;          // upper case
        bool pickNext;
    };
    // Search callbacks for CControlUI::FindControlBy (control tree).
    static CControlUI* CALLBACK RegisterControlNameProc(CControlUI* control, LPVOID data);
    static CControlUI* CALLBACK FindControlAtPointProc(CControlUI* control, LPVOID data);
    static CControlUI* CALLBACK FindControlByNameProc(CControlUI* control, LPVOID data);
    static CControlUI* CALLBACK FindControlsByClassProc(CControlUI* control, LPVOID data);
    static CControlUI* CALLBACK CollectUpdateNeededProc(CControlUI* control, LPVOID data);
    static CControlUI* CALLBACK FindTabStopProc(CControlUI* control, LPVOID data);
    static CControlUI* CALLBACK FindShortcutProc(CControlUI* control, LPVOID data);
    // Hands a notification to the sender's notify delegates and the receivers.
    // Returns false when the manager was destroyed meanwhile.
    bool NotifyReceivers(tagTNotifyUI& msg);
    // Makes the focus move that waits for a layout, when one waits and no layout
    // is due any more (paint pass). False when a handler destroyed this manager
    // meanwhile: the caller then touches nothing of it.
    bool FinishPendingFocusMove();
    // The window got the keyboard back from another window (WM_SETFOCUS): the
    // focus control it had then takes it again, from the flush (see WM_SETFOCUS).
    void GiveKeyboardBackToFocus();
    // Detaches the root and the deferred controls from this dying manager and
    // hands them to the outermost open handler scope.
    void OrphanControlTree();

    // Frees a resource set's fonts, images and attribute lists.
    static void FreeFonts(TUiResources& set);
    static void FreeImages(TUiResources& set);
    static void FreeClassDefaults(TUiResources& set);
    static void FreeStringValues(CUiStringMap& map);
    TUiResources& TargetSet(bool shared);
    static TUiResources& SharedResources();
    // Marks the root control for a new layout when there is one (control tree).
    void MarkRootLayoutDirty();
    void MeasureFont(TUiFont& font);
    // Releases what the control-tree part holds: deferred controls, queued
    // notifications, the root (control tree).
    void ReleaseControlTree();

    // 1. name
    CUiString m_name;
    // 2. window, DCs, bitmaps
    HWND m_hwnd = nullptr;
    HDC m_hdcWindow = nullptr;
    HDC m_hdcOffscreen = nullptr;
    HDC m_hdcBackground = nullptr;
    HBITMAP m_hbmpOffscreen = nullptr;
    BYTE* m_offscreenBits = nullptr;
    HBITMAP m_hbmpBackground = nullptr;
    BYTE* m_backgroundBits = nullptr;
    SIZE m_offscreenSize = {};  // of the off-screen (and background) bitmaps, made at the client size
    // 3-4. tooltip
    int m_tooltipMaxWidth = -1;
    HWND m_hwndTooltip = nullptr;
    TOOLINFOW m_toolInfo = {};
    // 5-6.
    DWORD m_hoverTime = 1000;
    bool m_noActivate = false;
    bool m_showDirty = false;
    // 7. controls
    CControlUI* m_root = nullptr;
    CControlUI* m_focus = nullptr;
    CControlUI* m_hover = nullptr;
    CControlUI* m_click = nullptr;
    CControlUI* m_keyPress = nullptr;
    CControlUI* m_tooltipControl = nullptr;
    // 8.
    POINT m_lastMouse = {-1, -1};
    // 9. window settings
    SIZE m_minTrack = {};
    SIZE m_maxTrack = {};
    SIZE m_initialSize = {};
    RECT m_sizeBorder = {};
    SIZE m_cornerSize = {};
    RECT m_caption = {};
    // 10.
    UINT m_timerCounter = 4096;
    // 11.
    bool m_firstLayoutPending = true;
    bool m_layoutDue = false;
    bool m_focusPending = false;
    // The focus control when the keyboard came back from another window, until
    // the flush gives it the keyboard again; null when nothing waits.
    CControlUI* m_keyboardBackTo = nullptr;
    BYTE m_layeredAlpha = 255;
    bool m_layered = false;
    // 12.
    bool m_opacityChanged = false;
    RECT m_layeredDirty = {};
    // 13.
    TUiImageDraw m_layeredImage;
    // 14.
    bool m_mouseTracking = false;
    bool m_mouseCaptured = false;
    bool m_inPaint = false;
    bool m_virtualWindows = false;
    bool m_flushPosted = false;
    // 15. lists
    CUiPtrArray m_notifyReceivers;
    CUiPtrArray m_timers;
    CUiPtrArray m_loopFilters;
    CUiPtrArray m_windowFilters;
    CUiPtrArray m_afterPaintControls;
    CUiPtrArray m_childWindows;
    CUiPtrArray m_childWindowControls;
    CUiPtrArray m_deferredDeletes;
    CUiPtrArray m_asyncNotifications;
    CUiPtrArray m_foundControls;
    CUiPtrArray m_mouseLeaveWatchers;
    // 16. maps
    CUiStringMap m_controlNames{83};
    CUiStringMap m_extraAttributes{83};
    CUiStringMap m_optionGroups{83};
    // 17-19.
    bool m_shareAll = false;
    TUiResources m_resources;
    CUiPtrArray m_accelerators;

    BYTE m_windowOpacity = 255;

    // Open handler scopes (innermost first, linked through the stack) and
    // their number; a flush that arrived while one was open waits for the last.
    HandlerScope* m_innerScope = nullptr;
    int m_handlerDepth = 0;
    bool m_flushWanted = false;
};

}  // namespace SkinUI
