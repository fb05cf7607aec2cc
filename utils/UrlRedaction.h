#pragma once
// Log texts that hold page addresses: the meeting password never reaches a log or
// diagnostic line. Only the logged copy changes; the address itself is used as it is.
#include <string>

// `text` with every password in it replaced by "***": the value of each query or
// fragment parameter named "password", "pwd" or "psw" (any case), and the password of
// a user part ("scheme://user:secret@host"). Works on a whole log line as well as on
// one address. Safe on any thread.
std::wstring RedactUrlPassword(const std::wstring& text);
std::string RedactUrlPassword(const std::string& text);
