#pragma once
// The OLE and browser headers the ActiveX host and the web browser control
// use. The build leaves OLE out of <windows.h> (WIN32_LEAN_AND_MEAN), so they
// come in here, together with the identifiers that MinGW's import libraries do
// not provide (defined from their published values).
#include <windows.h>
#include <ole2.h>
#include <olectl.h>
#include <ocidl.h>
#include <docobj.h>
#include <servprov.h>
#include <exdisp.h>
#include <mshtmhst.h>
#include <downloadmgr.h>

namespace SkinUI {

// {3050F3F0-98B5-11CF-BB82-00AA00BDCE0B}
constexpr GUID kIidICustomDoc = {0x3050f3f0, 0x98b5, 0x11cf, {0xbb, 0x82, 0x00, 0xaa, 0x00, 0xbd, 0xce, 0x0b}};
// {988934A4-064B-11D3-BB80-00104B35E7F9}: the download manager's interface and service id.
constexpr GUID kIidIDownloadManager = {0x988934a4, 0x064b, 0x11d3, {0xbb, 0x80, 0x00, 0x10, 0x4b, 0x35, 0xe7, 0xf9}};
// {F38BC242-B950-11D1-8918-00C04FC2C836}
constexpr GUID kCgidDocHostCommandHandler = {0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
// {8856F961-340A-11D0-A96B-00C04FD705A2}: the system's web browser control.
constexpr GUID kClsidWebBrowser = {0x8856f961, 0x340a, 0x11d0, {0xa9, 0x6b, 0x00, 0xc0, 0x4f, 0xd7, 0x05, 0xa2}};
// {34A715A0-6587-11D0-924A-0020AFC7AC4D}: DWebBrowserEvents2.
constexpr GUID kDiidDWebBrowserEvents2 = {0x34a715a0, 0x6587, 0x11d0, {0x92, 0x4a, 0x00, 0x20, 0xaf, 0xc7, 0xac, 0x4d}};

}  // namespace SkinUI
