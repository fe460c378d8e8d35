#pragma once

#include <gtest/gtest.h>

#include <functional>

// Work to do when the running test case ends, after its fixture is gone:
// objects a case made through a shared helper go with the case, so that the
// next one, in the same process, starts from new ones.
namespace CaseEnd {

// Runs `work` once at the end of the case that runs now.
void atEnd(std::function<void()> work);

// Runs the work at the end of each case; the test programs' main installs it.
class Listener : public ::testing::EmptyTestEventListener
{
public:
    void OnTestEnd(const ::testing::TestInfo &) override;
};

} // namespace CaseEnd
