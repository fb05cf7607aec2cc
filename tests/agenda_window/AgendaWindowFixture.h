#pragma once
// The agenda window under test: a real room service in the kernel holding the agenda
// (read from back-end shaped JSON by the real reader), an owner window that records
// what the agenda window sends it, and an agenda window opened without its modal loop
// so that the test can drive it with mouse messages and look at its state.
#include <windows.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/ui_harness/UiHarness.h"
#include "windows/AgendaUI.h"

class IRoomService;
namespace SkinUI {
class CControlUI;
class CSkinManager;
}  // namespace SkinUI

namespace AgendaTest {

// An agenda window at scale 1 with its manager and "windowinit" visible to the test.
class TestAgenda : public AgendaUI {
public:
    explicit TestAgenda(HWND owner) : AgendaUI(owner, std::string()) { scale = 1.0f; }
    void Notify(SkinUI::tagTNotifyUI& msg) override;
    SkinUI::CSkinManager& Manager() { return m_manager; }
    SkinUI::CControlUI* Find(const wchar_t* name);
    bool Painted();
    int windowInits = 0;
};

// One WM_RESET_COUNTDOWN_TIME the owner received.
struct Sent {
    int seconds = 0;
    bool agendaWindowAlive = false;  // the agenda window still existed when it came
};

// Back-end shaped agenda parts ("sysSpeakerDTOList", "subRegists", ...).
nlohmann::json Lesson(const std::string& id, const std::string& start, const std::string& end,
                      const std::string& title, std::vector<std::string> speakers = {}, int speakerType = 0);
nlohmann::json Period(const std::string& id, const std::string& start, const std::string& end,
                      const std::string& title, const std::string& room, std::vector<nlohmann::json> lessons);

class AgendaWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite();
    void SetUp() override;
    void TearDown() override;

    // Fills the room service's agenda from a reply's "data" as the service would.
    void SetAgenda(std::vector<nlohmann::json> periods, const std::string& periodId = "",
                   const std::string& speakerId = "");
    // Creates the window over the owner and pumps until it is scaled and painted.
    void Open(TestAgenda& window);
    // A real click (mouse move, button down and up) at the centre of the control,
    // then everything due is laid out and painted.
    void Click(TestAgenda& window, SkinUI::CControlUI* control);
    void Wheel(TestAgenda& window, SkinUI::CControlUI* control, int delta);
    void Settle(TestAgenda& window);
    UiTest::Pixels Capture(TestAgenda& window);
    // Writes a picture into "pictures" beside the executable as PNG.
    static void SavePicture(const UiTest::Pixels& picture, const std::wstring& name);

    static IRoomService* Room();
    HWND Owner() const { return owner; }
    static std::vector<Sent>& SentToOwner();

private:
    HWND owner = nullptr;
};

}  // namespace AgendaTest
