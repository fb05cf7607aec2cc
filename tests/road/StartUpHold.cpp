/*
 * Starts the program under test and stops it at a known point, so a test can look at its first
 * windows. A pair of named events does the holding: the name travels to the program in an
 * environment entry, the program signals one event and waits on the other. The DPI is written to
 * the registry before the program starts and put back when the guard object goes out of scope. The
 * hold must outlive the checks, since its end releases the program.
 */
#include "tests/road/StartUpHold.h"

#include <vector>

#include "stand_ins/web_engine/NodeTestControl.h"
#include "tests/program/ProgramHarness.h"
#include "tests/road/RoadDriver.h"

int EngineStartHold::s_count = 0;

// The process id and a counter raised before use keep names apart, between test processes and
// between holds in one process. Both events are manual-reset and start unset, so a signal stays
// set even if it comes before the wait.
EngineStartHold::EngineStartHold()
    : m_name(L"brisvane_engine_start_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++s_count)),
      m_held(CreateEventW(nullptr, TRUE, FALSE, (m_name + NODE_START_HELD_SUFFIX).c_str())),
      m_release(CreateEventW(nullptr, TRUE, FALSE, (m_name + NODE_START_RELEASE_SUFFIX).c_str()))
{
}

EngineStartHold::~EngineStartHold()
{
    // Set before the handles close, so that a program still held goes on.
    Release();
    CloseHandle(m_held);
    CloseHandle(m_release);
}

std::wstring EngineStartHold::Variable() const
{
    return std::wstring(NODE_START_HOLD_VARIABLE) + L"=" + m_name;
}

ScreenDpi::ScreenDpi(DWORD dpi) : m_dpi(dpi)
{
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr,
                        &m_key, nullptr) != ERROR_SUCCESS)
        m_key = nullptr;
    DWORD size = sizeof(m_before);
    // Whether the value existed decides what the destructor does: write it back, or delete the one
    // Set() made.
    m_had = m_key && RegQueryValueExW(m_key, L"LogPixels", nullptr, nullptr, reinterpret_cast<BYTE*>(&m_before),
                                      &size) == ERROR_SUCCESS;
}

ScreenDpi::~ScreenDpi()
{
    if (!m_key)
        return;
    if (m_had)
        RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_before), sizeof(m_before));
    else
        RegDeleteValueW(m_key, L"LogPixels");
    RegCloseKey(m_key);
}

bool ScreenDpi::Set()
{
    return m_key && RegSetValueExW(m_key, L"LogPixels", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&m_dpi),
                                   sizeof(m_dpi)) == ERROR_SUCCESS;
}

HeldStart StartHeld(const std::wstring& appData, DWORD dpi, const EngineStartHold& hold, int boundMs)
{
    HeldStart start;
    {
        // The program reads the DPI as it starts; the value before comes back once it has.
        ScreenDpi screen(dpi);
        if (!screen.Set()) {
            start.error = "the screen's DPI could not be set to " + std::to_string(dpi);
            return start;
        }
        start.program = std::make_unique<Program>(appData, std::vector<std::wstring>{hold.Variable()});
        if (!start.program->Started()) {
            start.error = "the program did not start";
            return start;
        }
        // Waited for inside the block: leaving it earlier could restore the old DPI before the
        // program has read the new one.
        if (!hold.WaitHeld(boundMs)) {
            start.error = "the program's start never reached the web engine's in " + std::to_string(boundMs) + " ms";
            return start;
        }
    }
    // The program's thread is held: its windows stand as they were shown.
    start.login = start.program->FindWindowOf(nullptr, Road::kLoginTitle);
    start.spinner = start.program->FindAnyWindowOf(L"loading");
    if (!start.login || !IsWindowVisible(start.login))
        start.error = "no login window shown before the engine's start\n" + Road::DescribeWindows(*start.program);
    else if (!start.spinner || !IsWindowVisible(start.spinner))
        start.error = "no spinner shown by the login window's first paint\n" + Road::DescribeWindows(*start.program);
    return start;
}

// For example, {-8, 0, 300, 200} gives "-8,0-300,200": the second pair is a corner, not a size.
std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
