// MeetingAppEventWin: virtual backgrounds. Adds the meeting's images to the SDK's
// background list, selects entries, removes the meeting's images again and remembers
// the participant's own choice under the settings key "my_vbg". Paths are UTF-8 inside
// the program (and in "my_vbg") and wide at the SDK. An image entry matches a path by
// its name equal to the path's bare file name, or by its file path equal to the path.
// UI thread only.
#include "sdk/MeetingAppEventWin.h"
#include "utils/Log.h"
#include "utils/Utility.h"

using namespace ZOOMSDK;

namespace {

// Holds one of three forms: an empty string for no background, "Blur", or the UTF-8 file path of
// an image. SetBGImg accepts all three as its path, so RemoveBgImg can pass the stored value
// straight back.
const char kMyBackground[] = "my_vbg";
const char kBlur[] = "Blur";

// A null name becomes an empty string, which isImageName then treats as an entry without an image.
std::string entryName(IVirtualBGImageInfo* entry)
{
    const wchar_t* name = entry->GetImageName();
    return name ? WideToUtf8(name) : std::string();
}

std::string entryPath(IVirtualBGImageInfo* entry)
{
    const wchar_t* path = entry->GetImageFilePath();
    return path ? WideToUtf8(path) : std::string();
}

// The test is case-sensitive and needs the SDK to name its blur entry exactly "Blur".
bool isImageName(const std::string& name)
{
    return !name.empty() && name != kBlur;
}

// The no-background entry and the blur entry never match.
bool matchesByName(IVirtualBGImageInfo* entry, const std::string& path)
{
    const std::string name = entryName(entry);
    return isImageName(name) && name == MeetingAppEventWin::BareFileName(path);
}

// The name test comes first so that an entry without an image cannot match through its path
// either, for instance when both paths are empty.
bool matchesByNameOrPath(IVirtualBGImageInfo* entry, const std::string& path)
{
    return isImageName(entryName(entry)) && (matchesByName(entry, path) || entryPath(entry) == path);
}

}  // namespace

// For "C:\img\office.v2.png" the last separator is at index 6, the file part is "office.v2.png"
// and the result "office.v2": only the last extension goes. A path without a separator gives an
// empty string, which matchesByName can never match.
std::string MeetingAppEventWin::BareFileName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return std::string();
    const std::string file = path.substr(slash + 1);
    const size_t dot = file.find_last_of('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

// GetVirtualBgSettings does not create the setting service, so this fails until GetSettingService
// has run, as it does in StartJoin.
bool MeetingAppEventWin::GetBackgroundList(IVirtualBGSettingContext** context, IVirtualBGImageList** list)
{
    *context = GetVirtualBgSettings();
    *list = *context ? (*context)->GetBGImageList() : nullptr;
    if (!*list)
        *context = nullptr;
    return *list != nullptr;
}

bool MeetingAppEventWin::AddBgImg(std::string path)
{
    LOG_INFO(L"");
    const std::wstring widePath = Utf8ToWide(path);
    IVirtualBGSettingContext* context = nullptr;
    IVirtualBGImageList* list = nullptr;
    if (!GetBackgroundList(&context, &list))
        return false;
    const int count = list->GetCount();
    LOG_DEBUG(L"listcount:" << count);
    for (int i = 0; i < count; ++i) {
        if (path.empty() || path == kBlur)
            return true;
        // An image already listed counts as success and is not added twice. The folder plays no
        // part in the name match: "C:\a\room.png" matches an entry named "room".
        IVirtualBGImageInfo* entry = list->GetItem(i);
        if (entry && matchesByNameOrPath(entry, path))
            return true;
    }
    LOG_DEBUG(L"AddBGImage:" << widePath);
    const SDKError result = context->AddBGImage(widePath.c_str());
    LOG_DEBUG(L"ret:" << IntToWide(result));
    return result == SDKERR_SUCCESS;
}

// One pass over the list both finds the target index and, with saveCurrent, stores the selection
// about to be replaced. With entries none, Blur, a, b, where a is selected and b wanted, index 2
// stores the path of a and index 3 becomes the target.
bool MeetingAppEventWin::SetBGImg(std::string path, bool saveCurrent)
{
    LOG_INFO(L"");
    IVirtualBGSettingContext* context = nullptr;
    IVirtualBGImageList* list = nullptr;
    if (!GetBackgroundList(&context, &list))
        return false;
    const int count = list->GetCount();
    LOG_INFO(L"listcount:" << count);
    int target = -1;
    for (int i = 0; i < count; ++i) {
        // The two special values go by position, index 0 for no background and 1 for blur, and
        // leave the loop before any selection is stored.
        if (path.empty()) {
            target = 0;
            break;
        }
        if (path == kBlur) {
            target = 1;
            break;
        }
        IVirtualBGImageInfo* entry = list->GetItem(i);
        if (!entry)
            continue;
        const bool matches = matchesByNameOrPath(entry, path);
        if (entry->IsSelected()) {
            const std::string name = entryName(entry);
            // Entries without an image are stored by name, since SetBGImg recognises an empty
            // string and "Blur".
            if (!isImageName(name)) {
                if (saveCurrent)
                    Utility::setValue<std::string>(kMyBackground, name);
            } else if (!matches) {
                if (saveCurrent)
                    Utility::setValue<std::string>(kMyBackground, entryPath(entry));
            } else {
                return false;  // the wanted image is already selected
            }
        }
        if (matches) {
            target = i;
            break;
        }
    }
    if (target == -1) {
        const SDKError added = context->AddBGImage(Utf8ToWide(path).c_str());
        target = count;  // the new image is taken to be the last entry
        LOG_INFO(L"AddImgRet:" << IntToWide(added));
        if (added != SDKERR_SUCCESS)
            return false;
    }
    // Fetched again because an image may just have been added. With 4 entries before, the target
    // is 4 and passes the bounds check only if the new list has at least 5.
    list = context->GetBGImageList();
    IVirtualBGImageInfo* entry = list && target >= 0 && target < list->GetCount() ? list->GetItem(target) : nullptr;
    // True is returned here as well, although no background was applied.
    if (!entry) {
        LOG_ERROR(L"UseImgRet: item is null");
        return true;
    }
    const SDKError used = context->UseBGImage(entry);
    LOG_INFO(L"UseImgRet:" << IntToWide(used));
    return used == SDKERR_SUCCESS;
}

bool MeetingAppEventWin::RemoveBgImg(std::string path)
{
    // Passing false keeps the stored choice from being overwritten by the meeting's image. Without
    // a stored value the empty string selects index 0.
    SetBGImg(Utility::getValue<std::string>(kMyBackground, ""), false);  // the participant's own choice first
    IVirtualBGSettingContext* context = nullptr;
    IVirtualBGImageList* list = nullptr;
    if (!GetBackgroundList(&context, &list))
        return false;
    int i = 0;
    // The count is read on each pass because removals shrink the list, and the refetched list may
    // be null.
    while (list && i < list->GetCount()) {
        if (path.empty() || path == kBlur)
            return true;
        IVirtualBGImageInfo* entry = list->GetItem(i);
        if (entry && matchesByName(entry, path) && context->RemoveBGImage(entry) == SDKERR_SUCCESS) {
            list = context->GetBGImageList();  // the next entry shifts into index i
        } else {
            // A refused removal leaves the entry where it is: asking again would never end.
            ++i;
        }
    }
    return true;
}

bool MeetingAppEventWin::SaveCurrentBg(std::string path)
{
    IVirtualBGSettingContext* context = nullptr;
    IVirtualBGImageList* list = nullptr;
    if (!GetBackgroundList(&context, &list))
        return false;
    const std::string bare = BareFileName(path);
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        IVirtualBGImageInfo* entry = list->GetItem(i);
        if (!entry || !entry->IsSelected())
            continue;
        const std::string name = entryName(entry);
        // The meeting's own image, recognised by its bare name, leaves the stored choice
        // untouched.
        if (name == kBlur)
            Utility::setValue<std::string>(kMyBackground, kBlur);
        else if (name != bare)
            Utility::setValue<std::string>(kMyBackground, entryPath(entry));
        return true;
    }
    return true;
}

bool MeetingAppEventWin::ApplyBlurBg(std::string mode)
{
    IVirtualBGSettingContext* context = nullptr;
    IVirtualBGImageList* list = nullptr;
    if (!GetBackgroundList(&context, &list))
        return false;
    int selected = -1;
    int blur = -1;
    const int count = list->GetCount();
    for (int i = 0; i < count; ++i) {
        IVirtualBGImageInfo* entry = list->GetItem(i);
        if (!entry)
            continue;
        if (entry->IsSelected())
            selected = i;
        if (entryName(entry) == kBlur)
            blur = i;
    }
    if (blur < 0)
        return false;
    // "must" always selects blur. "better" does so only when the selection comes before it in the
    // list: with blur at 1, a selection of 0 or none (-1) is replaced, while an image at 3 stays.
    // Other modes change nothing and return true.
    if (mode == "must" || (mode == "better" && selected < blur))
        return context->UseBGImage(list->GetItem(blur)) == SDKERR_SUCCESS;
    return true;
}
