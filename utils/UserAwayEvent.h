#pragma once

// The state of the user that the program's processes share (SkinUI::UserPresence): a
// named manual-reset event, set while the user is in another program. The main program
// watches the user and keeps it (the process whose window the user left tells the
// others); the overlay only reads it, so that nothing it does by itself brings a window
// forward while the user is away. It exists while a process of the program holds it.
constexpr wchar_t kUserAwayName[] = L"D583CB83-4F32-4825-8B86-4DD3978B1FB0-away";
