// The login record: a fresh record's values and a copy that keeps all eighteen fields.
#include <gtest/gtest.h>

#include <tuple>

#include "services/LoginInfo.h"

namespace {

// Ties the record's fields into a tuple of references, so comparing two results compares the
// records field by field without copying. The record must outlive the tuple, and a field missing
// from this list goes unnoticed by the comparisons below.
auto Fields(const LoginInfo& r)
{
    return std::tie(r.channelNum, r.meetingPassword, r.displayName, r.userType, r.adminPassword, r.closeCamera,
                    r.closeAudio, r.useMeetingVbg, r.mobile, r.code, r.platform, r.version, r.operatingSystem,
                    r.gpu, r.cpu, r.physicalMemory, r.screenPixel, r.screenSize);
}

}  // namespace

TEST(LoginRecord, StartsEmptyWithTheFlagsOffAndCopiesEveryField)
{
    const LoginInfo fresh;
    // The temporary record lives until the end of this statement, so the references into it stay
    // valid for the comparison.
    EXPECT_EQ(Fields(fresh), Fields(LoginInfo{}));
    EXPECT_TRUE(fresh.channelNum.empty() && fresh.meetingPassword.empty() && fresh.displayName.empty() &&
                fresh.adminPassword.empty() && fresh.mobile.empty() && fresh.code.empty() &&
                fresh.version.empty() && fresh.operatingSystem.empty() && fresh.gpu.empty() &&
                fresh.cpu.empty() && fresh.screenPixel.empty() && fresh.screenSize.empty());
    EXPECT_EQ(fresh.userType, 0);
    EXPECT_FALSE(fresh.closeCamera || fresh.closeAudio || fresh.useMeetingVbg);

    LoginInfo source;
    // Values go in by position, so their order must follow the record's. The three flags are true
    // because a fresh record has them false: a copy that dropped one would differ.
    source = {"123456789", "pw", "名字", 1, "admin", true, true, true, "13800138000", "4321", 0, "1.22.11071",
              "Windows 10 Bulid 19045", "[0] GPU ", "CPU", 16, "[0] 1920 x 1080 (0,0) ", "[1] 340 x 190 "};
    const LoginInfo copy(source);
    EXPECT_EQ(Fields(copy), Fields(source));
    // Every field takes part: a change in the last one shows.
    LoginInfo changed(source);
    // The first seventeen fields still match, so only "[1] 340 x 190 " against an empty string can
    // make the tuples differ.
    changed.screenSize.clear();
    EXPECT_NE(Fields(changed), Fields(source));
}
