// Temporary-file-then-rename writing of downloads (background images, the installer).
// One object per download, owned jointly by that download's callbacks on a pool worker.
#include "services/FileDownload.h"

#include <windows.h>

#include <atomic>

#include "utils/Log.h"
#include "utils/Utility.h"

namespace {
// Together with the process id, this keeps temporary names apart when two downloads share a final
// path.
std::atomic<unsigned> g_downloadCounter{0};
}

std::shared_ptr<FileDownload> FileDownload::Open(const std::string& finalPath, PathText text)
{
    // The constructor is private, so std::make_shared could not reach it.
    std::shared_ptr<FileDownload> download(new FileDownload());
    download->m_text = text;
    download->m_finalPath = finalPath;
    char suffix[48];
    snprintf(suffix, sizeof(suffix), ".%lu-%u.part", GetCurrentProcessId(), ++g_downloadCounter);
    download->m_tempPath = finalPath + suffix;
    download->m_file = _wfopen(download->Wide(download->m_tempPath).c_str(), L"wb");
    if (!download->m_file) {
        LOG_ERROR(L"cannot create " << download->Wide(download->m_tempPath));
        return nullptr;
    }
    return download;
}

FileDownload::~FileDownload()
{
    // A download dropped before Finish loses its partial file here; after Finish the handle is
    // null and nothing happens.
    if (m_file)
        Finish(false);
}

bool FileDownload::Write(const char* data, size_t length)
{
    if (!m_file || fwrite(data, 1, length, m_file) != length) {
        // Sticky: even if later pieces are written, Finish will refuse to rename a file with a
        // gap.
        m_writeFailed = true;
        return false;
    }
    return true;
}

std::wstring FileDownload::Wide(const std::string& path) const
{
    return m_text == PathText::Utf8 ? Utf8ToWide(path) : AnsiToWide(path);
}

bool FileDownload::Finish(bool ok)
{
    // fclose flushes buffered bytes, so its failure also counts as a lost write; closing first
    // also lets Windows rename or delete the file.
    bool closed = m_file && fclose(m_file) == 0;
    m_file = nullptr;
    std::wstring temp = Wide(m_tempPath);
    bool stored = ok && closed && !m_writeFailed &&
                  MoveFileExW(temp.c_str(), Wide(m_finalPath).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!stored)
        DeleteFileW(temp.c_str());
    return stored;
}
