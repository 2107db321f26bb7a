// The triangles every real level (Debian's openarena-081-maps) exports, as
// the map entity builds its physics mesh from them: counts and a checksum of
// the indices, texture and light-map indices and positions, read without a
// window. The levels read are exactly the package's. Skipped when the package
// is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "harness/level_triangles.h"
#include "levelfixtures.h"
#include "openarena.h"

using BSPMAP::Map;

namespace {

// What one level exports.
struct Export {
    // The number of exported positions.
    int positions;
    int triangles;  // faces without a light map export none
    uint64_t checksum;
    // All three fields must match, so EXPECT_EQ can compare a whole table entry with what was
    // exported.
    bool operator==(const Export& o) const {
        return positions == o.positions && triangles == o.triangles && checksum == o.checksum;
    }
};

// Prints an Export in the table's own initializer form, with the checksum in hex and an ull
// suffix. The failure message for a level missing from the table can then be pasted straight into
// it. std::dec puts the stream back to decimal.
std::ostream& operator<<(std::ostream& out, const Export& e) {
    return out << "{" << e.positions << ", " << e.triangles << ", 0x" << std::hex << e.checksum << std::dec << "ull}";
}

// FNV-1a over raw bytes.
void mix(uint64_t& hash, const void* data, size_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    // FNV-1a: each byte is xored in before multiplying by the 64-bit FNV prime. uint64_t
    // arithmetic wraps mod 2^64.
    for (size_t i = 0; i < bytes; ++i) hash = (hash ^ p[i]) * 0x100000001b3ull;
}

// One running hash covers the four arrays in a fixed order, hashed as raw bytes. A change in any
// index, or in a single bit of any float position, changes the checksum. The array lengths
// themselves are carried by the positions and triangles counts.
Export exportOf(const Map& map) {
    const harness::LevelTriangles t = harness::exportTriangles(map);
    // The 64-bit FNV-1a offset basis.
    uint64_t hash = 0xcbf29ce484222325ull;
    mix(hash, t.indices.getCArray(), sizeof(int) * t.indices.size());
    mix(hash, t.textureIndices.getCArray(), sizeof(int) * t.textureIndices.size());
    mix(hash, t.lightmapIndices.getCArray(), sizeof(int) * t.lightmapIndices.size());
    mix(hash, t.positions.getCArray(), sizeof(G3D::Vector3) * t.positions.size());
    // Three indices per triangle; for example, 3295 triangles for aggressor.bsp means 9885
    // indices.
    return Export{t.positions.size(), t.indices.size() / 3, hash};
}

}  // namespace

TEST(RealLevels, EveryLevelExportsTheTrianglesItAlwaysHas) {
    const std::vector<std::string> names = levelstest::openArenaLevels();
    // No ".bsp" files were found in the maps folder.
    if (names.empty()) GTEST_SKIP() << "openarena-081-maps is not installed";
    // Positions, triangles and checksum, as the loader has always exported them.
    const std::map<std::string, Export> expected = {
        {"aggressor.bsp", {5706, 3295, 0xe2ae1788db577f04ull}},
        {"am_galmevish.bsp", {9802, 638, 0xc9b3e1324ac8dbc4ull}},
        {"cbctf1.bsp", {7334, 32, 0xc8206f8dc5903e62ull}},
        {"ce1m7.bsp", {6809, 3152, 0x9f2cfbbbe68379e4ull}},
        {"ctf_compromise.bsp", {32067, 27217, 0x120f7cd06ccc59e4ull}},
        {"ctf_gate1.bsp", {5037, 2300, 0x7732baac174c3008ull}},
        {"ctf_inyard.bsp", {45124, 35251, 0x7b39275f9902550ull}},
        {"czest1dm.bsp", {21271, 13463, 0x605de938438fb056ull}},
        {"czest1tourney.bsp", {9504, 5381, 0x290dba722145337aull}},
        {"czest2ctf.bsp", {51396, 29483, 0x55e8d19ee2c3be9bull}},
        {"czest3ctf.bsp", {51760, 42526, 0xa11131002866aacfull}},
        {"delta.bsp", {34310, 34791, 0xd541244b56670b3ull}},
        {"dm4ish.bsp", {5045, 3271, 0xe9a32831c2006f8bull}},
        {"dm6ish.bsp", {11710, 9474, 0x4bc650ed081eb53ull}},
        {"fan.bsp", {1364, 625, 0x4fd36d0407a22e89ull}},
        {"hydronex.bsp", {12212, 11263, 0x4ef49f811224abe1ull}},
        {"islandctf.bsp", {15128, 9801, 0x86ec0067ca96b50aull}},
        {"islanddm.bsp", {8484, 5647, 0x97a0987ab9e38b3full}},
        {"kaos.bsp", {30168, 23552, 0x7a6e8f700da29cd1ull}},
        {"kaos2.bsp", {26703, 21460, 0x8de65befaeee3849ull}},
        {"oa_bases3.bsp", {4072, 2296, 0x5053f244a877f09full}},
        {"oa_bases3cl.bsp", {2648, 1542, 0x6b5537df5fdef5cbull}},
        {"oa_bases3plus3.bsp", {11932, 10929, 0xf59f6a94a35146a9ull}},
        {"oa_bases5.bsp", {4010, 2340, 0xdf8dfd8fbe740fd2ull}},
        {"oa_bases7.bsp", {11387, 6625, 0x28671165c7306e57ull}},
        {"oa_ctf2.bsp", {8291, 0, 0xdd30d9cf3b6bf442ull}},  // the file holds no light maps
        {"oa_ctf2old.bsp", {27690, 29160, 0x88dce81637ba8b84ull}},
        {"oa_ctf4ish.bsp", {7428, 5943, 0xe1ece98319cf8df2ull}},
        {"oa_dm1.bsp", {8284, 4300, 0x4f2afea767c1da00ull}},
        {"oa_dm2.bsp", {16566, 11881, 0x9f7d5ecdc5332326ull}},
        {"oa_dm3.bsp", {30883, 30572, 0xd086071db7ecf797ull}},
        {"oa_dm4.bsp", {6048, 4080, 0x14d014de66a4e092ull}},
        {"oa_dm5.bsp", {47563, 40808, 0xaa9c4eba3d3b518ull}},
        {"oa_dm6.bsp", {16939, 12648, 0x5ecc518694411885ull}},
        {"oa_dm7.bsp", {4084, 2923, 0xa8ffe6574da5431cull}},
        {"oa_koth1.bsp", {17560, 13241, 0x2290006e08714640ull}},
        {"oa_minia.bsp", {33563, 33678, 0x3f3c09b6dd91ef8cull}},
        {"oa_pvomit.bsp", {22563, 14399, 0x224c3f429f436658ull}},
        {"oa_rpg3dm2.bsp", {25401, 18069, 0x48dc7ccbebf6f3abull}},
        {"oa_shine.bsp", {12273, 7815, 0x1cce9de631ae3e7eull}},
        {"oa_shouse.bsp", {29813, 28511, 0x9fa4b0adc29c99a6ull}},
        {"oa_spirit3.bsp", {35803, 31200, 0x1b000b5823b6eb69ull}},
        {"oasago2.bsp", {41479, 18543, 0xccb923ba610250b5ull}},
        {"ps37ctf.bsp", {4245, 3318, 0xc54fa4df89e4f4d4ull}},
        {"pul1ctf.bsp", {30790, 26843, 0xc027f5ec22a3b404ull}},
        {"q3dm6ish.bsp", {4406, 2621, 0x375c30875f8aac18ull}},
        {"sleekgrinder.bsp", {16976, 11074, 0x2132ab6b9adc2e64ull}},
        {"slimefac.bsp", {12714, 10398, 0xa1d360a02f9c7e64ull}},
        {"suspended.bsp", {21360, 19439, 0x3480193a98c4686eull}},
        {"wrackdm17.bsp", {11958, 11578, 0x4fdaa47d8924698bull}},
    };
    // Every level of the package is read, and (below) no other.
    std::string unread;
    // Every table entry must be present in the folder. binary_search relies on openArenaLevels
    // returning its names sorted. Missing names are gathered, each after a space, so one failure
    // lists them all.
    for (const auto& level : expected) {
        if (!std::binary_search(names.begin(), names.end(), level.first)) unread += " " + level.first;
    }
    EXPECT_EQ(unread, "") << "levels of the package not read";
    levelstest::LogCapture log;
    levelstest::AssertionRecorder asserts;  // one level has a flat brush model
    // The other direction: every level in the folder must have a table entry. An unknown level
    // stops the test with a line ready to paste into the table.
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        Map map;
        // No textures are made, so loading needs no window or GL context.
        map.makeTextures = false;
        // ASSERT stops at the first level that fails to load and prints the loader's reason.
        ASSERT_TRUE(map.load(levelstest::openArenaFolder(), name)) << map.loadError();
        const Export got = exportOf(map);
        const auto it = expected.find(name);
        ASSERT_NE(it, expected.end()) << "a level not in the table: {\"" << name << "\", " << got << "},";
        EXPECT_EQ(it->second, got);
    }
}
