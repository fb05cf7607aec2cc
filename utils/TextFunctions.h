#pragma once
// Free text helpers used at the boundary between the program's three kinds of text:
// UTF-16 wide strings (UI, log), UTF-8 narrow strings (JSON, HTTP) and ANSI narrow
// strings (file paths). None of them keeps state; all are safe on any thread.
#include <windows.h>

#include <string>
#include <vector>

// Conversions. An empty input or a failed conversion gives an empty string.
std::string WideToUtf8(std::wstring text);
std::wstring Utf8ToWide(std::string text);
std::string WideToAnsi(std::wstring text);
std::wstring AnsiToWide(std::string text);
std::string WideCStrToUtf8(const wchar_t* text);
std::string WideCStrToAnsi(const wchar_t* text);
std::wstring CodePageToWide(std::string text, UINT codePage);
std::string WideToCodePage(std::wstring text, UINT codePage);

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or code points
// above U+10FFFF): what JSON takes.
bool IsValidUtf8(const std::string& text);

// Numbers. The character forms write into a caller's buffer of bufferSize characters
// (1024 unless told otherwise) and never past it; a radix outside 2..36 or a buffer too
// small for the digits writes an empty text.
constexpr size_t kNumberBufferSize = 1024;
void IntToChars(int value, char* buffer, int radix, size_t bufferSize = kNumberBufferSize);
void IntToWideChars(int value, wchar_t* buffer, int radix, size_t bufferSize = kNumberBufferSize);
std::string IntToString(int value);
std::wstring IntToWide(int value);
std::string Int64ToString(__int64 value);
std::wstring Int64ToWide(__int64 value);
__int64 StringToInt64(std::string text);

// Replaces every occurrence of `from` (must not be empty) and returns how many.
int ReplaceAll(std::string& text, std::string from, std::string to);

// Cuts `text` at `delimiter` (must not be empty) into `out` (cleared first); returns the
// number of pieces. A delimiter at the very end yields no empty last piece.
int Split(std::string text, std::vector<std::string>* out, std::string delimiter, bool skipEmpty);

// "+" becomes a blank and "%" with two hexadecimal digits becomes that byte; a "%"
// without two hexadecimal digits after it is copied as it stands.
std::string UrlDecode(std::string text);
