#pragma once
// The name of a parameterized test's row as CTest and GoogleTest list it: the `row` field
// of its parameter (a plain identifier), for INSTANTIATE_TEST_SUITE_P's last argument.
#include <string>

#include <gtest/gtest.h>

namespace UiTest {

struct RowName {
    template <class Row>
    std::string operator()(const testing::TestParamInfo<Row>& info) const
    {
        return info.param.row;
    }
};

}  // namespace UiTest
