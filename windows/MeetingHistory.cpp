// MeetingHistory: the one reader and writer of the join history and the remembered
// meeting passwords, shared by the login window and the phone lesson window.
#include "windows/MeetingHistory.h"

#include "utils/Log.h"
#include "utils/Utility.h"

namespace {
constexpr char kProtectedMark[] = "dpapi:";
constexpr size_t kProtectedMarkLength = sizeof(kProtectedMark) - 1;
}  // namespace

std::string MeetingHistory::SavedPassword(const std::string& number)
{
    const Utility::StringMap saved = Utility::getValue<Utility::StringMap>("history2", {});
    auto it = saved.find(number);
    if (it == saved.end() || it->second.empty())
        return std::string();
    const std::string& value = it->second;
    std::string plain;
    if (value.compare(0, kProtectedMarkLength, kProtectedMark) == 0) {
        if (Utility::unprotectForUser(value.substr(kProtectedMarkLength), &plain))
            return plain;
        LOG_ERROR(L"the remembered meeting password cannot be opened by this user");
        return std::string();
    }
    // Protected without the mark, or the older enciphered form.
    if (Utility::unprotectForUser(value, &plain))
        return plain;
    return Utility::decryptFromBase64(value.c_str(), Utility::getAesKey().c_str());
}

void MeetingHistory::Remember(const std::string& number, const std::string& topic, const std::string& password)
{
    if (number.empty())
        return;
    // A join that reports no password (the meeting has none, or the SDK did not say)
    // must not take away the one the user's next join needs.
    if (!password.empty()) {
        Utility::StringMap passwords = Utility::getValue<Utility::StringMap>("history2", {});
        const std::string sealed = Utility::protectForUser(password);
        if (sealed.empty())
            passwords.erase(number);  // never written in the clear
        else
            passwords[number] = kProtectedMark + sealed;
        Utility::setValue<Utility::StringMap>("history2", passwords);
    }

    Utility::StringPairList history = Utility::getValue<Utility::StringPairList>("history", {});
    history.remove_if([&number](const std::pair<std::string, std::string>& entry) { return entry.first == number; });
    history.emplace_front(number, topic);
    Utility::setValue<Utility::StringPairList>("history", history);
}
