// Benchmark: the login window opened and closed 200 times in one process, from its
// creation to its first paint, with the process's GDI objects, kernel handles and
// windows counted along the way; a bare Win32 window opened and closed as often in the
// same run gives the reference. Fails when the counts grow with the openings.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "kernel/CKernel.h"
#include "services/Client.h"
#include "tests/login_window/LoginFixture.h"
#include "tests/ui_harness/ResourceCounts.h"
#include "tests/ui_harness/UiHarness.h"
#include "tests/windows_base/WindowsBaseFixture.h"

using namespace LoginTest;

namespace {

constexpr int kOpenings = 200;

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[static_cast<size_t>(p * (v.size() - 1))];
}

// The condition is looked at before the kernel's pending UI tasks run: tasks that a
// paint queued for after itself do not count towards that paint.
bool Pump(const std::function<bool()>& done)
{
    return UiTest::PumpUntil([&] {
        if (done())
            return true;
        RunPendingUiTasks();
        return done();
    }, 10000);
}

void TakeQuit()
{
    MSG msg;
    ::PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
}

// Creation to first paint of the login window as the program makes it, then its close
// (the end of the program it announces is taken back). Negative on failure.
double OpenAndCloseLogin(FakeRoomService* room)
{
    const int requests = room->keyRequests;
    const double start = UiTest::NowMs();
    auto* login = new TestLogin;
    HWND hwnd = login->CreateNativeWindow(nullptr, LoginUI::kTitle, 0x96C80000, WS_EX_WINDOWEDGE);
    if (!hwnd) {
        delete login;
        return -1;
    }
    login->CenterOnOwner();
    const bool painted = Pump([&] {
        return room->keyRequests > requests && login->GetManager().GetOffscreenBitmap() != nullptr &&
               !::GetUpdateRect(hwnd, nullptr, FALSE);
    });
    const double elapsed = UiTest::NowMs() - start;
    ::DestroyWindow(hwnd);
    TakeQuit();
    RunPendingUiTasks();
    UiTest::PumpPending();
    return painted ? elapsed : -1;
}

double OpenAndCloseBare()
{
    const double start = UiTest::NowMs();
    HWND hwnd = UiTest::CreatePlainWindow(100, 40, 650, 820);
    const bool painted = hwnd && UiTest::PumpUntil([&] { return !::GetUpdateRect(hwnd, nullptr, FALSE); }, 10000);
    const double elapsed = UiTest::NowMs() - start;
    if (hwnd)
        ::DestroyWindow(hwnd);
    return painted ? elapsed : -1;
}

}  // namespace

int main()
{
    IKernel* kernel = CKernel::instance();
    auto* room = new FakeRoomService;
    kernel->RegisterService(room);
    kernel->RegisterService(new FakePhoneService);
    kernel->RegisterService(new FakeVersionService);
    Client::SetCpuIdSource([](std::string& out) {
        out = "BENCHCPU";
        return true;
    });
    kernel->RegisterService(new Client);
    WindowsBaseTest::EnsureShadowClass();
    if (!WindowsBaseTest::LoadLanguage(0)) {
        std::fprintf(stderr, "no language table\n");
        return 1;
    }
    BaseWindow::SetScreenScaleForTesting(1.0f);

    // Warm-up: fonts, the archive, the first images and classes are made once per process.
    for (int i = 0; i < 3; ++i) {
        if (OpenAndCloseLogin(room) < 0 || OpenAndCloseBare() < 0) {
            std::fprintf(stderr, "warm-up failed\n");
            return 1;
        }
    }
    const UiTest::ResourceCounts before = UiTest::CountResources();
    std::vector<double> loginMs, bareMs;
    for (int i = 1; i <= kOpenings; ++i) {
        const double login = OpenAndCloseLogin(room);
        const double bare = OpenAndCloseBare();
        if (login < 0 || bare < 0) {
            std::fprintf(stderr, "opening %d failed (login %.1f ms, bare %.1f ms)\n", i, login, bare);
            return 1;
        }
        loginMs.push_back(login);
        bareMs.push_back(bare);
        if (i % 50 == 0)
            std::printf("after %3d openings: %s\n", i, UiTest::CountResources().ToString().c_str());
    }
    const UiTest::ResourceCounts after = UiTest::CountResources();
    std::printf("login window, creation to first paint, %d openings: median %.1f ms, 90th percentile %.1f ms, "
                "slowest %.1f ms\n",
                kOpenings, Percentile(loginMs, 0.5), Percentile(loginMs, 0.9), Percentile(loginMs, 1.0));
    std::printf("bare Win32 window of the same size: median %.2f ms, 90th percentile %.2f ms\n",
                Percentile(bareMs, 0.5), Percentile(bareMs, 0.9));
    std::printf("counts before: %s; after: %s\n", before.ToString().c_str(), after.ToString().c_str());
    // A few objects may come and go with caches; growth with the openings is a leak.
    const bool flat = after.gdiObjects - before.gdiObjects <= 4 && after.kernelHandles - before.kernelHandles <= 4 &&
                      after.windows <= before.windows;
    if (!flat) {
        std::fprintf(stderr, "counts grew over %d openings\n", kOpenings);
        return 1;
    }
    return 0;
}
