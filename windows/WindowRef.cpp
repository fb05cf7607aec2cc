// WindowLifetime: the live count and the slot of a self-deleting window. UI thread only.
#include "windows/WindowRef.h"

namespace {
int g_liveWindows = 0;
}  // namespace

WindowLifetime::WindowLifetime(SkinUI::CWindowWnd* self) : m_slot(std::make_shared<WindowSlot>())
{
    m_slot->window = self;
    ++g_liveWindows;
}

WindowLifetime::~WindowLifetime()
{
    m_slot->window = nullptr;
    --g_liveWindows;
}

void WindowLifetime::Forget()
{
    m_slot->window = nullptr;
}

int WindowLifetime::LiveCount()
{
    return g_liveWindows;
}
