/*
 * Keeps callbacks in a GoogleTest global environment, registered during static initialisation, and
 * runs them newest first at its tear-down.
 */
#include "tests/support/EndOfTests.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace {

class EndOfTestsEnvironment : public ::testing::Environment {
public:
    void TearDown() override
    {
        while (!m_ends.empty()) {
            // Taken off the list before it runs, so a callback may register another, which then
            // runs next.
            std::function<void()> end = std::move(m_ends.back());
            m_ends.pop_back();
            end();
        }
    }
    std::vector<std::function<void()>> m_ends;
};

EndOfTestsEnvironment* const endOfTests =
    static_cast<EndOfTestsEnvironment*>(::testing::AddGlobalTestEnvironment(new EndOfTestsEnvironment));

}  // namespace

void AtEndOfTests(std::function<void()> end)
{
    endOfTests->m_ends.push_back(std::move(end));
}
