// BinaryInput and BinaryOutput: byte order, strings, positions, and reading
// past the end always being reported.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "G3D/BinaryInput.h"
#include "G3D/BinaryOutput.h"
#include "G3D/fileutils.h"
#include "harness/scratch_folder.h"
#include "test_support.h"

using namespace G3D;

// Little-endian reads take the low byte first, so 02 03 gives 0x0302 and 04..07 gives 0x07060504.
// The float bytes 00 00 80 3F form 0x3F800000, which is IEEE 754 1.0f. The reads use 1+2+4+1+4 =
// 12 bytes, the whole buffer, so hasMore is false.
TEST(BinaryInput, ReadsLittleAndBigEndianValuesByteByByte) {
    const uint8 bytes[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x00, 0x00, 0x80, 0x3F};
    BinaryInput le(bytes, sizeof(bytes), G3D_LITTLE_ENDIAN);
    EXPECT_EQ(le.readUInt8(), 0x01);
    EXPECT_EQ(le.readUInt16(), 0x0302);
    EXPECT_EQ(le.readUInt32(), 0x07060504u);
    EXPECT_EQ(le.readInt8(), 8);
    EXPECT_EQ(le.readFloat32(), 1.0f);
    EXPECT_FALSE(le.hasMore());

    // The same bytes read big-endian take the high byte first: 01 02 gives 0x0102, and 03..06
    // gives 0x03040506.
    BinaryInput be(bytes, sizeof(bytes), G3D_BIG_ENDIAN);
    EXPECT_EQ(be.readUInt16(), 0x0102);
    EXPECT_EQ(be.readInt32(), 0x03040506);

    const uint8 negative[] = {0xFE, 0xFF, 0xFF, 0xFF};
    // FE FF FF FF read little-endian is 0xFFFFFFFE, which is -2 in two's complement.
    BinaryInput n(negative, 4, G3D_LITTLE_ENDIAN);
    EXPECT_EQ(n.readInt32(), -2);
}

TEST(BinaryInput, ReadingPastTheEndThrowsAndKeepsThePosition) {
    const uint8 bytes[] = {1, 2, 3};
    BinaryInput b(bytes, 3, G3D_LITTLE_ENDIAN);
    // This leaves the position at 2 with one byte left, so a 4-byte read must fail and report
    // position 2 and wanted 4. A memory-backed input is named "<memory>" in the message.
    b.readUInt16();
    try {
        b.readUInt32();
        FAIL() << "expected EndOfFile";
    } catch (const BinaryInput::EndOfFile& e) {
        EXPECT_EQ(e.position, 2);
        EXPECT_EQ(e.wanted, 4);
        EXPECT_NE(std::string(e.what()).find("<memory>"), std::string::npos);
    }
    // A failed read moves nothing, so the one remaining byte can still be read.
    EXPECT_EQ(b.getPosition(), 2);
    EXPECT_EQ(b.readUInt8(), 3);

    // From here on the position is 3, the end, and each call below must throw.
    char buffer[8];
    EXPECT_THROW(b.readBytes(buffer, 1), BinaryInput::EndOfFile);
    EXPECT_THROW(b.readBytes(buffer, -1), BinaryInput::EndOfFile);
    EXPECT_THROW(b.readFloat64(), std::runtime_error);
    EXPECT_THROW(b.skip(1), BinaryInput::EndOfFile);
    EXPECT_THROW(b.skip(-4), BinaryInput::EndOfFile);
    EXPECT_THROW(b.setPosition(4), BinaryInput::EndOfFile);
    EXPECT_THROW(b.setPosition(-1), BinaryInput::EndOfFile);
    // Offsets whose sum with the position would overflow int64 must still be refused.
    EXPECT_THROW(b.skip(INT64_MAX), BinaryInput::EndOfFile);
    EXPECT_THROW(b.skip(INT64_MIN), BinaryInput::EndOfFile);
    // None of the refused calls above moved the position.
    EXPECT_EQ(b.getPosition(), 3);
}

TEST(BinaryInput, NegativeSkipStepsBack) {
    const uint8 bytes[] = {'V', 'B', 'S', 'P', 9, 0, 0, 0};
    BinaryInput b(bytes, sizeof(bytes), G3D_LITTLE_ENDIAN);
    EXPECT_EQ(b.readString(4), "VBSP");
    // A negative skip steps back: readString(4) took 4 bytes, and skip(-4) returns to 0.
    b.skip(-4);
    EXPECT_EQ(b.getPosition(), 0);
    b.setPosition(4);
    EXPECT_EQ(b.readInt32(), 9);
}

TEST(BinaryInput, StringsTerminatedAndFixedLength) {
    // readString() takes "ab" and its zero, ending at 3. readString(6) then takes bytes 3..8,
    // "name\0x", and returns "name", ending at 9. Only "yzw" remains, which has no terminator, is
    // shorter than 4 bytes, and fits exactly 3.
    const uint8 bytes[] = {'a', 'b', 0, 'n', 'a', 'm', 'e', 0, 'x', 'y', 'z', 'w'};
    BinaryInput b(bytes, sizeof(bytes), G3D_LITTLE_ENDIAN);
    EXPECT_EQ(b.readString(), "ab");
    EXPECT_EQ(b.readString(6), "name");  // cut at the first zero, all 6 consumed
    EXPECT_EQ(b.getPosition(), 9);
    // No terminator before the end: an error, nothing consumed.
    EXPECT_THROW(b.readString(), BinaryInput::EndOfFile);
    EXPECT_EQ(b.getPosition(), 9);
    EXPECT_THROW(b.readString(4), BinaryInput::EndOfFile);
    EXPECT_EQ(b.readString(3), "yzw");
    EXPECT_THROW(b.readString(), BinaryInput::EndOfFile);
}

TEST(BinaryInput, MemoryNotCopiedIsReadInPlace) {
    std::vector<uint8> bytes = {7, 0};
    // getCArray returns the vector's own storage, so the vector must outlive b and stay unchanged
    // while b reads.
    BinaryInput b(bytes.data(), 2, G3D_LITTLE_ENDIAN, false, false);
    EXPECT_EQ(b.getCArray(), bytes.data());
    EXPECT_EQ(b.readUInt16(), 7);
}

TEST(BinaryInput, FilesAreReadWholeRecordedAndMissingOnesThrow) {
    const std::string dir = harness::makeScratchFolder("g3d_core_test");
    const std::string path = dir + "/data.bin";

    BinaryOutput out(path, G3D_LITTLE_ENDIAN);
    // end works out to 4+2+4+8+5+4+4 = 31: "text" takes its terminator, "longname" is cut to
    // "long", and "ab" is padded to 4 bytes, so readString(4) stops at its zero.
    out.writeUInt32(0);  // patched below
    out.writeInt16(-5);
    out.writeFloat32(1.5f);
    out.writeFloat64(-2.25);
    out.writeString("text");
    out.writeString("longname", 4);
    out.writeString("ab", 4);
    const int64 end = out.getPosition();
    out.setPosition(0);
    out.writeUInt32(static_cast<uint32>(end));
    // This returns to the end so the bool is appended after the strings rather than overwriting
    // byte 4.
    out.setPosition(end);
    out.writeBool8(true);
    out.commit();

    BinaryInput in(path, G3D_LITTLE_ENDIAN);
    // The file holds end + 1 = 32 bytes, the last being the bool.
    EXPECT_EQ(in.getLength(), end + 1);
    EXPECT_EQ(in.readUInt32(), static_cast<uint32>(end));
    EXPECT_EQ(in.readInt16(), -5);
    EXPECT_EQ(in.readFloat32(), 1.5f);
    EXPECT_EQ(in.readFloat64(), -2.25);
    EXPECT_EQ(in.readString(), "text");
    EXPECT_EQ(in.readString(4), "long");
    EXPECT_EQ(in.readString(4), "ab");
    EXPECT_TRUE(in.readBool8());
    EXPECT_FALSE(in.hasMore());
    EXPECT_TRUE(filesUsed().contains(path));

    EXPECT_THROW(BinaryInput(dir + "/nothing.bin", G3D_LITTLE_ENDIAN), FileRefused);
}

TEST(BinaryOutput, BigEndianAndUnwritableFile) {
    // With no path given, the output stays in memory and data() returns its bytes. -2 written
    // big-endian is FF FF FF FE.
    BinaryOutput out(G3D_BIG_ENDIAN);
    out.writeUInt16(0x0102);
    out.writeInt32(-2);
    const std::vector<uint8> expected = {0x01, 0x02, 0xFF, 0xFF, 0xFF, 0xFE};
    EXPECT_EQ(out.data(), expected);

    // Construction and writing succeed. The bad folder is reported only by commit, as a
    // FileRefused naming the path.
    BinaryOutput bad("/nonexistent-folder/x.bin", G3D_LITTLE_ENDIAN);
    bad.writeUInt8(1);
    try {
        bad.commit();
        FAIL() << "expected an error";
    } catch (const FileRefused& e) {
        EXPECT_EQ(e.filename(), "/nonexistent-folder/x.bin");
    }
}
