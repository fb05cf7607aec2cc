#pragma once
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

// A download written to a temporary file beside its final path and renamed into place
// only when the whole reply arrived; a failed or stopped download leaves no file.
// Shared by the callbacks of one download on the worker that runs it.
class FileDownload {
public:
    // How the paths are written: in the ANSI code page, or in UTF-8.
    enum class PathText { Ansi, Utf8 };
    // Null when the temporary file cannot be created.
    static std::shared_ptr<FileDownload> Open(const std::string& finalPath, PathText text = PathText::Ansi);
    ~FileDownload();

    // Appends a piece of the body; false when the disk refused it.
    bool Write(const char* data, size_t length);
    // Closes the file; when ok and every write succeeded, renames it to the final path.
    // Returns whether the file is now in place; otherwise the temporary file is gone.
    bool Finish(bool ok);

    const std::string& finalPath() const { return m_finalPath; }
    const std::string& tempPath() const { return m_tempPath; }

    FileDownload(const FileDownload&) = delete;
    FileDownload& operator=(const FileDownload&) = delete;

private:
    FileDownload() = default;
    std::wstring Wide(const std::string& path) const;

    FILE* m_file = nullptr;
    bool m_writeFailed = false;
    PathText m_text = PathText::Ansi;
    std::string m_tempPath;
    std::string m_finalPath;
};
