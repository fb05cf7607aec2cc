// The program's skin archive as the executable carries it: every layout of the
// common windows is there, and every image a layout draws with a "dest" rectangle
// exists in each variant the window base can ask for.
#include <windows.h>

#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui_framework/core/SkinZip.h"
#include "utils/TextFunctions.h"
#include "windows/BaseWindow.h"

using namespace SkinUI;

namespace {

// Opens the program's embedded skin archive straight from its resource and checks layouts and
// images against it. A reader finds the resource, locks its bytes and opens them as an in-memory
// archive; if a step fails the handle stays null, so each test asserts IsOpen before it calls Has
// or Read. The first test reads two layouts, rescales their image descriptions through BaseWindow
// and looks up the resulting file names. The second inspects the source rectangles of the loading
// layout's text.
class ArchiveReader {
public:
    ArchiveReader()
    {
        HRSRC res = ::FindResourceW(nullptr, MAKEINTRESOURCEW(130), L"ZIPRES");
        if (!res)
            return;
        HGLOBAL global = ::LoadResource(nullptr, res);
        m_size = ::SizeofResource(nullptr, res);
        m_bytes = global ? ::LockResource(global) : nullptr;
        if (m_bytes)
            m_zip = OpenSkinZip(m_bytes, m_size, ZIP_MEMORY);
    }
    ~ArchiveReader()
    {
        if (m_zip)
            CloseSkinZip(m_zip);
    }
    bool IsOpen() const { return m_zip != nullptr; }
    bool Has(const std::wstring& name)
    {
        int index = -1;
        SkinZipEntry entry = {};
        return FindSkinZipItem(m_zip, name.c_str(), true, &index, &entry) == ZR_OK && index >= 0;
    }
    std::string Read(const std::wstring& name)
    {
        int index = -1;
        SkinZipEntry entry = {};
        if (FindSkinZipItem(m_zip, name.c_str(), true, &index, &entry) != ZR_OK)
            return std::string();
        // The buffer takes its size from the entry the lookup filled in, so the lookup has to come
        // first. A missing entry and a failed extraction both come back as an empty string, which
        // callers treat as failure.
        std::string data(entry.uncompressedSize, '\0');
        DWORD rc = ExtractSkinZipItem(m_zip, index, &data[0], static_cast<unsigned int>(data.size()), ZIP_MEMORY);
        return (rc == ZR_OK || rc == ZR_MORE) ? data : std::string();
    }

private:
    const void* m_bytes = nullptr;
    DWORD m_size = 0;
    SkinZipHandle* m_zip = nullptr;
};

}  // namespace

TEST(SkinArchive, EveryImageDrawnWithADestExistsInEveryVariantTheWindowBaseLoads)
{
    ArchiveReader archive;
    ASSERT_TRUE(archive.IsOpen());
    const float scales[] = {0.5f, 0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f};
    int checked = 0;
    for (const wchar_t* layout : {L"skin/messagebox_ui.xml", L"skin/gif_loading_ui.xml"}) {
        const std::string xml = archive.Read(layout);
        ASSERT_FALSE(xml.empty()) << WideToUtf8(layout);
        // Every image description with a file and a dest rectangle.
        const std::regex description("file='[^']*'[^\"]*dest='[^']*'");
        // The middle part of the pattern cannot cross a double quote, so file and dest must stand
        // in the same attribute value.
        for (auto it = std::sregex_iterator(xml.begin(), xml.end(), description); it != std::sregex_iterator();
             ++it) {
            const std::wstring text = Utf8ToWide(it->str());
            for (float scale : scales) {
                const std::wstring rescaled = BaseWindow::RescaleImageDescription(text, scale);
                // The 6 skips the length of "file='", so start is the first character of the name
                // and the next quote ends it.
                const size_t start = rescaled.find(L"file='") + 6;
                const std::wstring file = rescaled.substr(start, rescaled.find(L'\'', start) - start);
                EXPECT_TRUE(archive.Has(file)) << WideToUtf8(file);
                ++checked;
            }
        }
    }
    // Twelve descriptions at seven scales make 84 lookups. Without this count the loop would pass
    // silently if the pattern matched nothing; adding or removing such an image in either layout
    // means changing the 12.
    EXPECT_EQ(checked, 12 * 7);
    // The images drawn without a rectangle are there as they are named.
    for (const wchar_t* name : {L"res/Button/btn_button.png", L"res/Button/btn_button_hover.png",
                                L"res/Button/btn_button_disable.png", L"res/Icon/loading.png"})
        EXPECT_TRUE(archive.Has(name)) << WideToUtf8(name);
}

TEST(SkinArchive, TheLoadingStripEndsAtTheTwelfthFrame)
{
    ArchiveReader archive;
    ASSERT_TRUE(archive.IsOpen());
    const std::string xml = archive.Read(L"skin/gif_loading_ui.xml");
    // Frames are 52 wide, so the twelfth starts at 11 * 52 = 572 and ends at 12 * 52 = 624.
    EXPECT_NE(xml.find("source='572,0,624,52'"), std::string::npos);
    EXPECT_EQ(xml.find("642"), std::string::npos);
}
