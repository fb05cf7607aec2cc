#pragma once
#include <windows.h>

#include <fstream>
#include <iostream>
#include <string>
#include <utility>

// A private temporary folder per test, removed with everything in it.
class TempFolder {
public:
    TempFolder()
    {
        char base[MAX_PATH];
        GetTempPathA(MAX_PATH, base);
        static int counter = 0;
        m_path = std::string(base) + "objstore_" + std::to_string(GetCurrentProcessId()) + "_" +
                 std::to_string(GetTickCount()) + "_" + std::to_string(++counter) + "\\";
        CreateDirectoryA(m_path.c_str(), nullptr);
    }
    ~TempFolder() { removeTree(m_path); }
    const std::string& path() const { return m_path; }

    std::string write(const std::string& name, const std::string& bytes) const
    {
        std::string full = m_path + name;
        std::ofstream out(full, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return full;
    }

    static void removeTree(const std::string& folder)
    {
        WIN32_FIND_DATAA data;
        HANDLE find = FindFirstFileA((folder + "*").c_str(), &data);
        if (find != INVALID_HANDLE_VALUE) {
            do {
                std::string name = data.cFileName;
                if (name == "." || name == "..")
                    continue;
                std::string full = folder + name;
                if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                    removeTree(full + "\\");
                else
                    DeleteFileA(full.c_str());
            } while (FindNextFileA(find, &data));
            FindClose(find);
        }
        RemoveDirectoryA(folder.c_str());
    }

private:
    std::string m_path;
};

// Bytes that exercise binary handling: every byte value, CR LF pairs, a lone LF, ^Z.
inline std::string binaryBytes(size_t size)
{
    std::string bytes(size, '\0');
    uint32_t x = 2463534242u;
    for (size_t i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    const char special[] = "\r\n\n\x1A\r\r\n\0";
    for (size_t i = 0; i < sizeof special - 1 && i < size; ++i)
        bytes[i] = special[i];
    return bytes;
}

// An iostream over fixed bytes that can be read but neither told nor sought, like a pipe
// or a socket: its length cannot be found.
class UnseekableStream : public std::iostream {
public:
    explicit UnseekableStream(std::string bytes) : std::iostream(nullptr), m_buf(std::move(bytes)) { rdbuf(&m_buf); }

private:
    class Buffer : public std::streambuf {
    public:
        explicit Buffer(std::string bytes) : m_bytes(std::move(bytes))
        {
            char* begin = &m_bytes[0];
            setg(begin, begin, begin + m_bytes.size());
        }

    private:
        std::string m_bytes;
    };
    Buffer m_buf;
};
