#pragma once
#include <string>

// The meetings joined before, as every window reads and writes them: cfg "history"
// (meeting number and topic, the latest first, one entry per number) and cfg
// "history2", the remembered meeting passwords by number. A password is kept
// protected for the current Windows user, marked "dpapi:" like the store's other
// protected values; values written before that are AES-enciphered and still read.
// Called on the UI thread.
class MeetingHistory {
public:
    // The remembered password of a meeting number; empty when there is none, or
    // when it cannot be opened by this user.
    static std::string SavedPassword(const std::string& number);
    // Puts a joined meeting first in the history and remembers its password. An
    // empty password leaves a remembered one as it is.
    static void Remember(const std::string& number, const std::string& topic, const std::string& password);
};
