// The overlay window's inbox of pipe texts: filled by the pipe listener's thread,
// emptied by the UI thread. One wake message is posted while anything waits untaken.
#include "countdown_overlay/PipeInbox.h"

#include <utility>

#include "kernel/AppMessages.h"

bool PipeInbox::Add(std::string text)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_texts.push_back(std::move(text));
        wake = !m_wakePending;
        m_wakePending = true;
    }
    return !wake || WakeWindow();
}

bool PipeInbox::AddEnd(DWORD error)
{
    bool wake = false;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_ended = true;
        m_error = error;
        wake = !m_wakePending;
        m_wakePending = true;
    }
    return !wake || WakeWindow();
}

PipeInbox::Batch PipeInbox::Take()
{
    Batch batch;
    std::lock_guard<std::mutex> lock(m_lock);
    m_wakePending = false;
    batch.texts.assign(std::make_move_iterator(m_texts.begin()), std::make_move_iterator(m_texts.end()));
    m_texts.clear();
    batch.ended = m_ended;
    batch.error = m_error;
    return batch;
}

// A full message queue is retried briefly; when it stays full the next Add tries
// again. False only when the window is gone.
bool PipeInbox::WakeWindow()
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (::PostMessageW(m_window, WM_COUNTDOWN_PIPE_WAKE, 0, 0))
            return true;
        if (!::IsWindow(m_window))
            break;
        ::Sleep(1);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_wakePending = false;
    }
    return ::IsWindow(m_window) != FALSE;
}
