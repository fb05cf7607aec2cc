// A test of the real Brisvane.exe and Tallowick.exe against the fakes: the fakes start
// once for the suite, every test gets a data folder of its own whose settings point at
// them, and no overlay of an earlier test may still be running. The program is ended
// before the folder goes (the harness fails the test on an overlay warning then).
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "tests/road/RoadDriver.h"

namespace Road {

class OverlayProgramTest : public ::testing::Test {
protected:
    explicit OverlayProgramTest(const wchar_t* folder) : folder_(folder) {}

    static void SetUpTestSuite()
    {
        QuietCrashes();
        fakes = std::make_unique<Fakes>();
        started = fakes->Start();
    }
    static void TearDownTestSuite() { fakes.reset(); }
    void SetUp() override
    {
        ASSERT_TRUE(started) << "the fakes did not start";
        ASSERT_FALSE(ProcessRunning(L"Tallowick.exe")) << "an overlay of an earlier run is still there";
        PrepareFakes();
        appData = std::make_unique<TempFolder>(folder_);
        WriteSettings(*appData, *fakes);
    }
    void TearDown() override
    {
        program.reset();
        appData.reset();
    }
    // What a suite sets on the fakes before each test's settings are written.
    virtual void PrepareFakes() {}

public:  // also for the cases' steps, written as lambdas
    std::string Log() const { return appData ? ReadAll(FindLogFile(*appData)) : std::string(); }

    inline static std::unique_ptr<Fakes> fakes;
    inline static bool started = false;
    std::unique_ptr<TempFolder> appData;
    std::unique_ptr<Program> program;

private:
    const wchar_t* folder_;
};

}  // namespace Road
