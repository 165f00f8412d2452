/*
 * Dispatches one console line while standard output is captured.
 */
#include "tests/support/qx_test_mftest.h"

#include <gtest/gtest.h>

#include <vector>

std::string QxTest_MftestLine(const tQxMftestCmd* table, const std::string& line) {
    std::vector<char> buf(line.begin(), line.end());
    // Pads a short line with NULs; one longer than the limit is cut and has no terminator.
    buf.resize(QX_MFTEST_LINE_LIMIT, '\0');
    testing::internal::CaptureStdout();
    Qx_Mftest_Dispatch(table, static_cast<uint32_t>(buf.size()), buf.data());
    return testing::internal::GetCapturedStdout();
}
