#include "tests/road/StartUpHold.h"

#include "stand_ins/web_engine/NodeTestControl.h"

int EngineStartHold::s_count = 0;

EngineStartHold::EngineStartHold()
    : m_name(L"brisvane_engine_start_" + std::to_wstring(GetCurrentProcessId()) + L"_" + std::to_wstring(++s_count)),
      m_held(CreateEventW(nullptr, TRUE, FALSE, (m_name + NODE_START_HELD_SUFFIX).c_str())),
      m_release(CreateEventW(nullptr, TRUE, FALSE, (m_name + NODE_START_RELEASE_SUFFIX).c_str()))
{
}

EngineStartHold::~EngineStartHold()
{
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

std::string RectText(const RECT& r)
{
    return std::to_string(r.left) + "," + std::to_string(r.top) + "-" + std::to_string(r.right) + "," +
           std::to_string(r.bottom);
}
