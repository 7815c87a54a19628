// DosSetFSInfo's refusals: the label call is only made on the root of a whole file system.
#include <cstring>
#include <gtest/gtest.h>

#include "fixture.h"
#include "platform/drives.h"
#include "platform/fsinfo.h"
#include "platform/volume.h"
#include "tree.h"

namespace {

struct LabelCase {
    uint32_t drive;
    uint32_t level;
    const char* label;
    uint32_t size; // 0 = sizeof(VOLUMELABEL)
    APIRET rc;
};

class LabelTest : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelTest, Refused) {
    TempDir tmp;
    ScopedEnv drives("KORVANE_DRIVES", "A=" + tmp.path() + ";B=" + tmp.path() + "/gone;C=/");
    ReloadDriveMap();
    // Longer than VOLUMELABEL holds, to check the length byte's own limit.
    unsigned char buffer[32] = {};
    size_t n = std::strlen(GetParam().label);
    buffer[0] = static_cast<unsigned char>(n);
    std::memcpy(buffer + 1, GetParam().label, n);
    uint32_t size = GetParam().size ? GetParam().size : sizeof(VOLUMELABEL);
    EXPECT_EQ(DosSetFSInfo(GetParam().drive, GetParam().level, buffer, size), GetParam().rc);
    ReloadDriveMap();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelTest,
    ::testing::Values(LabelCase{1, FSIL_ALLOC, "LABEL", 0, ERROR_INVALID_LEVEL},
                      LabelCase{1, FSIL_VOLSER, "TWELVECHARSX", 14, ERROR_LABEL_TOO_LONG},
                      LabelCase{1, FSIL_VOLSER, "LABEL", 4, ERROR_INVALID_PARAMETER},
                      LabelCase{4, FSIL_VOLSER, "LABEL", 0, ERROR_INVALID_DRIVE},
                      LabelCase{27, FSIL_VOLSER, "LABEL", 0, ERROR_INVALID_DRIVE},
                      LabelCase{2, FSIL_VOLSER, "LABEL", 0, ERROR_NOT_READY},
                      // A directory inside the root file system: never that file system's label.
                      LabelCase{1, FSIL_VOLSER, "LABEL", 0, ERROR_NOT_SUPPORTED}));

} // namespace
