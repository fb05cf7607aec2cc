#pragma once
// The one export of the ends program's DLL (ends_helper.cpp): the program calls it, so that
// the loader must find and initialise the DLL before the program's own code runs.
extern "C" __declspec(dllimport) int EndsHelperAnswer();
