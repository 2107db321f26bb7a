// Readers with a size limit refuse a larger file from its size, before
// reading any of it; a file at the limit is read.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "G3D/BinaryInput.h"
#include "G3D/TextInput.h"
#include "G3D/fileutils.h"
#include "common/files.h"
#include "common/oversizefiles.h"
#include "harness/scratch_folder.h"
#include "test_support.h"

using namespace G3D;
using testsupport::bytesReadSoFar;
using testsupport::makeSparseFile;

TEST(FileSize, OversizeFilesAreRefusedUnreadByEveryLimitedReader) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    const std::string huge = makeSparseFile(dir + "/huge");
    struct Case {
        const char* reader;
        std::function<void(const std::string&)> read;
    };
    const Case cases[] = {
        {"readWholeFile", [](const std::string& p) { readWholeFile(p, MAX_32_BIT_FILE_BYTES); }},
        {"readWholeFileBytes", [](const std::string& p) { readWholeFileBytes(p, MAX_32_BIT_FILE_BYTES); }},
        {"BinaryInput", [](const std::string& p) { BinaryInput b(p, G3D_LITTLE_ENDIAN, false, MAX_32_BIT_FILE_BYTES); }},
        {"TextInput", [](const std::string& p) { TextInput t(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reader);
        const long long before = bytesReadSoFar();
        try {
            c.read(huge);
            ADD_FAILURE() << "an oversize file was read";
        } catch (const FileRefused& e) {
            EXPECT_EQ(std::string(e.what()), "File larger than 2 GB: \"" + huge + "\"");
            EXPECT_EQ(e.filename(), huge);
        }
        EXPECT_LT(bytesReadSoFar() - before, testsupport::UNREAD_SLACK_BYTES);
    }
}

TEST(FileSize, LimitHoldsForSizedFilesAndForFilesThatReportNoSize) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    const std::string ten = dir + "/ten";
    testsupport::writeFile(ten, std::string("0123456789"));
    EXPECT_EQ(readWholeFile(ten, 10), "0123456789");
    EXPECT_EQ(readWholeFileBytes(ten, 10).size(), 10u);
    EXPECT_THROW(readWholeFile(ten, 9), FileRefused);

    // A regular file of size 0 whose text is made as it is read: read only
    // up to the limit, then refused.
    const std::string noSize = "/proc/self/maps";
    try {
        readWholeFileBytes(noSize, 100);
        ADD_FAILURE() << noSize << " was read whole";
    } catch (const FileRefused& e) {
        EXPECT_EQ(std::string(e.what()), "File larger than 100 bytes: \"" + noSize + "\"");
    }
    // A refused file is not one of the files used.
    EXPECT_FALSE(filesUsed().contains(noSize));
}
