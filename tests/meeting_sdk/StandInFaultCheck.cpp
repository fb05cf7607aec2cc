// Linked into every test executable that runs against the meeting SDK stand-in (see
// brisvane_copy_meeting_sdk): a call the stand-in records as a fault (an SDK object used
// after it was destroyed, a call during the clean-up, a window's own data overwritten)
// fails the test that made it, whatever that test checks itself.
#include <gtest/gtest.h>

#include "stand_ins/meeting_sdk/StandInControl.h"

namespace {

class StandInFaultListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override { StandIn_ClearFaults(); }
    void OnTestEnd(const testing::TestInfo&) override
    {
        const std::string faults = StandIn_FaultText();
        if (faults.empty())
            return;
        StandIn_ClearFaults();
        ADD_FAILURE() << "calls the meeting SDK would not survive:\n" << faults;
    }
};

// Ahead of the result printer, so that the printed result counts the faults.
const bool g_installed = [] {
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    testing::TestEventListener* printer = listeners.Release(listeners.default_result_printer());
    listeners.Append(new StandInFaultListener);
    if (printer)
        listeners.Append(printer);
    return true;
}();

}  // namespace
