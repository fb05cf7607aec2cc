// Number grouping, time parsing and text measuring for the windows. Stateless; the
// measuring functions run on the thread that owns the device context (the UI thread).
#include "utils/Utility.h"

#include <cstdio>

#include "utils/Log.h"

namespace {

// Selects a font into a DC for one scope and puts the previous one back.
class FontSelection {
public:
    // With a null DC or a null font nothing is selected, old_ stays null, and measuring goes on
    // with whatever font the DC already holds.
    FontSelection(HDC dc, HFONT font) : dc_(dc)
    {
        if (dc_ != nullptr && font != nullptr) {
            old_ = SelectObject(dc_, font);
        }
    }
    ~FontSelection()
    {
        // SelectObject reports failure as null or HGDI_ERROR, and neither is an object that could
        // be selected back.
        if (dc_ != nullptr && old_ != nullptr && old_ != HGDI_ERROR) {
            SelectObject(dc_, old_);
        }
    }
    // A copy would put the old font back a second time, at the end of its own scope.
    FontSelection(const FontSelection&) = delete;
    FontSelection& operator=(const FontSelection&) = delete;

private:
    HDC dc_;
    HGDIOBJ old_ = nullptr;
};

// The size is zeroed first, so a failed call does not leave an earlier measurement in it.
bool extentOf(HDC dc, const wchar_t* text, size_t count, SIZE* size)
{
    size->cx = 0;
    size->cy = 0;
    return GetTextExtentPoint32W(dc, text, static_cast<int>(count), size) != FALSE;
}

}  // namespace

// Groups are cut from the left: "13812345678" with {3, 4, 4} gives "138 ", then "1234 ", and the
// last four digits stay as the rest: "138 1234 5678".
std::wstring Utility::formatNumber(std::wstring digits, std::list<int> groups)
{
    LOG_INFO(L"");
    std::wstring result;
    while (!groups.empty()) {
        int group = groups.front();
        groups.pop_front();
        // Stopping when the group would use up all the digits keeps a space from trailing the
        // result. A zero or negative group ends the grouping too.
        if (group <= 0 || digits.size() <= static_cast<size_t>(group)) {
            break;
        }
        result += digits.substr(0, static_cast<size_t>(group));
        result += L' ';
        digits.erase(0, static_cast<size_t>(group));
    }
    // When the groups run out, the rest stays in one piece.
    return result + digits;
}

// Keeps ASCII digits alone, so a leading plus is lost along with the spaces: "+12 34" becomes
// "1234".
std::wstring Utility::unformatNumber(std::wstring text)
{
    std::wstring digits;
    for (wchar_t c : text) {
        if (c >= L'0' && c <= L'9') {
            digits.push_back(c);
        }
    }
    return digits;
}

// The format must hold at most six %d, filled in the order year to second. Fields the text does
// not reach stay 0.
struct tm Utility::parseTime(std::string text, std::string format)
{
    struct tm result = {};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // The format comes from the program ("%d-%d-%d %d:%d:%d"), never from outside.
    std::sscanf(text.c_str(), format.c_str(), &year, &month, &day, &hour, &minute, &second);
    // tm_year counts from 1900: 2024 is stored as 124.
    result.tm_year = year - 1900;
    result.tm_mon = month;
    result.tm_mday = day;
    result.tm_hour = hour;
    result.tm_min = minute;
    result.tm_sec = second;
    result.tm_isdst = 0;
    return result;
}

// The text is measured as one line; line breaks in it do not add height.
bool Utility::measureText(HDC* dc, HFONT* font, std::string utf8Text, int* width, int* height)
{
    if (dc == nullptr || *dc == nullptr) {
        return false;
    }
    FontSelection selection(*dc, font != nullptr ? *font : nullptr);
    std::wstring text = Utf8ToWide(utf8Text);
    SIZE size;
    extentOf(*dc, text.c_str(), text.size(), &size);
    if (width != nullptr) {
        *width = size.cx;
    }
    if (height != nullptr) {
        *height = size.cy;
    }
    return true;
}

// Breaks between characters, not words. With characters 20 wide and maxWidth 50, "abcde" gives
// "ab\n", "cd\n" and "e".
std::vector<std::wstring> Utility::wrapText(HDC* dc, HFONT* font, std::string utf8Text, int maxWidth,
                                            int* lineHeight)
{
    std::vector<std::wstring> lines;
    if (dc == nullptr || *dc == nullptr) {
        return lines;
    }
    FontSelection selection(*dc, font != nullptr ? *font : nullptr);
    std::wstring rest = Utf8ToWide(utf8Text);
    SIZE size = {};
    while (!rest.empty()) {
        // Starting at two means each break removes at least one character, so the loop ends even
        // when a single character is wider than maxWidth.
        size_t n = 2;
        bool broke = false;
        while (n <= rest.size()) {
            extentOf(*dc, rest.c_str(), n, &size);
            if (size.cx > maxWidth) {
                lines.push_back(rest.substr(0, n - 1) + L"\n");
                rest.erase(0, n - 1);
                broke = true;
                break;
            }
            ++n;
        }
        if (!broke) {
            // A single remaining character skips the inner loop, so it is measured here to give
            // size.cy a value.
            if (rest.size() < 2) {
                extentOf(*dc, rest.c_str(), rest.size(), &size);
            }
            lines.push_back(rest);
            rest.clear();
        }
    }
    // This is the height of the last measurement, 0 for empty text.
    if (lineHeight != nullptr) {
        *lineHeight = size.cy;
    }
    return lines;
}
