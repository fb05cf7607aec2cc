// GdiplusSession: the process's one GDI+ start-up, shared by every control
// that draws with GDI+. The token lives in a process-wide record; sessions
// count themselves in and out, and the record's destructor (at the end of the
// process, after main) shuts GDI+ down when no session is still held. A
// session still held then (a control leaked past main) keeps GDI+ running
// into the process's end rather than pulling it from under its objects.
#include "ui_framework/controls/GdiplusSession.h"

#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <mutex>

namespace SkinUI {

namespace {

struct ProcessGdiplus {
    std::mutex lock;
    ULONG_PTR token = 0;
    bool started = false;
    bool failed = false;
    int startups = 0;
    int holders = 0;

    ~ProcessGdiplus()
    {
        if (started && holders == 0)
            Gdiplus::GdiplusShutdown(token);
    }
};

ProcessGdiplus& Process()
{
    static ProcessGdiplus process;
    return process;
}

}  // namespace

GdiplusSession::~GdiplusSession()
{
    if (!m_held)
        return;
    ProcessGdiplus& p = Process();
    std::lock_guard<std::mutex> guard(p.lock);
    --p.holders;
}

bool GdiplusSession::Ensure()
{
    if (m_held)
        return true;
    ProcessGdiplus& p = Process();
    std::lock_guard<std::mutex> guard(p.lock);
    if (!p.started) {
        if (p.failed)
            return false;  // one failed try is enough: do not retry on every paint
        Gdiplus::GdiplusStartupInput input;  // version 1, no debug callback
        if (Gdiplus::GdiplusStartup(&p.token, &input, nullptr) != Gdiplus::Ok) {
            p.failed = true;
            return false;
        }
        p.started = true;
        ++p.startups;
    }
    ++p.holders;
    m_held = true;
    return true;
}

int GdiplusSession::StartupCount()
{
    ProcessGdiplus& p = Process();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.startups;
}

int GdiplusSession::HolderCount()
{
    ProcessGdiplus& p = Process();
    std::lock_guard<std::mutex> guard(p.lock);
    return p.holders;
}

}  // namespace SkinUI
