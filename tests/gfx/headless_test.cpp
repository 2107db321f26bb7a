// Tests of the drawing half that need no display: key mapping, the font
// reader, GL-backed objects without a context, the applet frame logic with a
// fake clock, the sun model, cameras and the sound stand-in.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iomanip>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "G3D/Box.h"
#include "G3D/GApp.h"
#include "G3D/GApplet.h"
#include "G3D/GCamera.h"
#include "G3D/GFont.h"
#include "G3D/GImage.h"
#include "G3D/GLCaps.h"
#include "G3D/Lighting.h"
#include "G3D/LightingParameters.h"
#include "G3D/Log.h"
#include "G3D/ManualCameraController.h"
#include "G3D/Shader.h"
#include "G3D/System.h"
#include "G3D/Texture.h"
#include "G3D/TextureManager.h"
#include "G3D/UserInput.h"
#include "G3D/VARArea.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "G3D/g3dmath.h"
#include "common/assertionrecorder.h"
#include "common/files.h"
#include "common/oversizefiles.h"
#include "fmod/fmod.hpp"
#include "font_fixture.h"
#include "harness/scratch_folder.h"

using namespace G3D;

namespace {

using testsupport::AssertionRecorder;

// ---------------------------------------------------------------- keys

TEST(KeyMapping, SDL2KeycodesMapToSDL12Numbers) {
    struct Case {
        int sdl;
        int g3d;
    };
    // Printable keys keep their ASCII codes. Keypad keys run from 256 and arrows and editing keys
    // from 273. F1 to F15 run from 282, and locks and modifiers from 300. F16 and the other keys
    // with no number in this table must give NO_KEY.
    const Case cases[] = {
        {SDLK_TAB, 9},          {SDLK_ESCAPE, 27},      {SDLK_SPACE, 32},       {SDLK_COMMA, 44},
        {SDLK_a, 97},           {SDLK_b, 98},           {SDLK_p, 112},          {SDLK_y, 121},
        {SDLK_DELETE, 127},     {SDLK_RETURN, 13},      {SDLK_BACKSPACE, 8},    {SDLK_KP_0, 256},
        {SDLK_KP_9, 265},       {SDLK_KP_PERIOD, 266},  {SDLK_KP_DIVIDE, 267},  {SDLK_KP_MULTIPLY, 268},
        {SDLK_KP_MINUS, 269},   {SDLK_KP_PLUS, 270},    {SDLK_KP_ENTER, 271},   {SDLK_KP_EQUALS, 272},
        {SDLK_UP, 273},         {SDLK_DOWN, 274},       {SDLK_RIGHT, 275},      {SDLK_LEFT, 276},
        {SDLK_INSERT, 277},     {SDLK_HOME, 278},       {SDLK_END, 279},        {SDLK_PAGEUP, 280},
        {SDLK_PAGEDOWN, 281},   {SDLK_F1, 282},         {SDLK_F5, 286},         {SDLK_F8, 289},
        {SDLK_F10, 291},        {SDLK_F12, 293},        {SDLK_F13, 294},        {SDLK_F15, 296},
        {SDLK_NUMLOCKCLEAR, 300}, {SDLK_CAPSLOCK, 301}, {SDLK_SCROLLLOCK, 302}, {SDLK_RSHIFT, 303},
        {SDLK_LSHIFT, 304},     {SDLK_RCTRL, 305},      {SDLK_LCTRL, 306},      {SDLK_RALT, 307},
        {SDLK_LALT, 308},       {SDLK_F16, UserInput::NO_KEY}, {SDLK_PRINTSCREEN, UserInput::NO_KEY},
        {SDLK_AUDIOPLAY, UserInput::NO_KEY},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.g3d, UserInput::sdlKeyToG3D(c.sdl)) << "SDL keycode " << c.sdl;
    }
    // Mouse buttons are numbered after the keys: left, middle and right give 324 to 326, and an
    // unknown button such as 9 gives NO_KEY.
    EXPECT_EQ(324, UserInput::sdlMouseButtonToG3D(SDL_BUTTON_LEFT));
    EXPECT_EQ(325, UserInput::sdlMouseButtonToG3D(SDL_BUTTON_MIDDLE));
    EXPECT_EQ(326, UserInput::sdlMouseButtonToG3D(SDL_BUTTON_RIGHT));
    EXPECT_EQ(UserInput::NO_KEY, UserInput::sdlMouseButtonToG3D(9));
}

// SDL_zero clears every other field, so test events differ only in type, keycode and the repeat
// flag.
SDL_Event keyEvent(Uint32 type, SDL_Keycode sym, bool repeat = false) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.keysym.sym = sym;
    e.key.repeat = repeat ? 1 : 0;
    return e;
}

TEST(UserInputFrames, PressedReleasedAndDownPerFrame) {
    UserInput ui;
    ui.beginEvents();
    ui.processEvent(keyEvent(SDL_KEYDOWN, SDLK_j));
    ui.processEvent(keyEvent(SDL_KEYUP, SDLK_j));
    ui.processEvent(keyEvent(SDL_KEYDOWN, SDLK_UP));
    ui.endEvents();
    // Down and up in one frame: both pressed and released, not held.
    EXPECT_TRUE(ui.keyPressed('j'));
    EXPECT_TRUE(ui.keyReleased('j'));
    EXPECT_FALSE(ui.keyDown('j'));
    // The up arrow is still down at endEvents, so it counts as held, and getY reads 1 from it
    // while getX stays 0.
    EXPECT_TRUE(ui.keyDown(UserInput::GKEY_UP));
    EXPECT_EQ(1.0f, ui.getY());
    EXPECT_EQ(0.0f, ui.getX());

    ui.beginEvents();
    ui.processEvent(keyEvent(SDL_KEYDOWN, SDLK_UP, true));  // repeat: ignored
    ui.endEvents();
    // Without a fresh down event in this frame there is no press, although the key is still held;
    // the press of 'j' from the last frame is gone after beginEvents.
    EXPECT_FALSE(ui.keyPressed(UserInput::GKEY_UP));
    EXPECT_TRUE(ui.keyDown(UserInput::GKEY_UP));
    EXPECT_FALSE(ui.keyPressed('j'));
}

TEST(UserInputFrames, MouseButtonsPositionAndMotion) {
    UserInput ui;
    ui.beginEvents();
    SDL_Event m;
    SDL_zero(m);
    m.type = SDL_MOUSEMOTION;
    m.motion.x = 100;
    m.motion.y = 50;
    m.motion.xrel = 7;
    m.motion.yrel = -3;
    ui.processEvent(m);
    SDL_Event b;
    SDL_zero(b);
    b.type = SDL_MOUSEBUTTONDOWN;
    b.button.button = SDL_BUTTON_LEFT;
    b.button.x = 101;
    b.button.y = 52;
    ui.processEvent(b);
    ui.endEvents();
    EXPECT_TRUE(ui.keyPressed(UserInput::GKEY_LEFT_MOUSE));
    EXPECT_TRUE(ui.keyDown(UserInput::GKEY_LEFT_MOUSE));
    // The position comes from the latest event, which is the button's (101, 52), while the
    // relative motion comes only from the motion event's (7, -3).
    EXPECT_EQ(Vector2(101, 52), ui.mouseXY());
    EXPECT_EQ(Vector2(7, -3), ui.mouseDXY());
    ui.beginEvents();
    // beginEvents starts a new frame with no motion.
    EXPECT_EQ(Vector2(0, 0), ui.mouseDXY());
}

// ---------------------------------------------------------------- fonts

TEST(FontReader, RoundTripOfAWrittenFont) {
    const std::string path = harness::makeScratchFolder("gfx_font") + "/roundtrip.fnt";
    testsupport::writeFile(path, gfxtest::makeTestFont());
    // The font is written to disk and loaded by path so that the file lookup and the record kept
    // in filesUsed are exercised too.
    GFontRef f = GFont::fromFile(path);
    EXPECT_EQ(gfxtest::TEST_CELL_W, f->cellWidth());
    EXPECT_EQ(gfxtest::TEST_CELL_H, f->cellHeight());
    EXPECT_EQ(gfxtest::TEST_BASELINE, f->baseline());
    EXPECT_EQ(32, f->firstChar());
    EXPECT_EQ(95, f->numGlyphs());
    EXPECT_EQ(4, f->advance('i'));
    EXPECT_EQ(8, f->advance('W'));
    // Outside the font: drawn as '?'.
    EXPECT_EQ(f->advance('?'), f->advance('\n'));
    EXPECT_EQ(f->advance('?'), f->advance(200));
    // The glyph 'A' (index 33) covers the left 6 columns of cell (1, 2).
    int ax = 1 * 8, ay = 2 * 8;
    // Pixel (8, 16) is the top-left corner of the cell of 'A' and is lit. Column 8 + 6 lies just
    // past its advance of 6 and stays 0.
    EXPECT_EQ(255, f->coverage()[size_t(ay) * f->atlasWidth() + ax]);
    EXPECT_EQ(0, f->coverage()[size_t(ay) * f->atlasWidth() + ax + 6]);
    // Extent: size / cellH per atlas pixel; height = size.
    EXPECT_EQ(Vector2(float(6 + 4 + 8) * 2, 16), f->get2DStringBounds("AiW", 16));
    // With FIXED_SPACING every character takes the full cell width: 3 * 8 * 2 = 48.
    EXPECT_EQ(Vector2(3 * 8 * 2, 16), f->get2DStringBounds("AiW", 16, GFont::FIXED_SPACING));
    // No context: loaded, with an unuploaded texture.
    EXPECT_EQ(0u, f->texture()->openGLID());
    // The texture holds the atlas, which is 16 cells of 8 pixels wide, so its width is 128.
    EXPECT_EQ(128, f->texture()->width());
    bool listed = false;
    // The loaded path must appear among filesUsed.
    for (const std::string& s : filesUsed()) listed = listed || s == path;
    EXPECT_TRUE(listed);
}

TEST(FontReader, RejectsBrokenFilesWithTheirName) {
    std::vector<uint8_t> good = gfxtest::makeTestFont();
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
        const char* place;  // part of the message that says where
    };
    auto set16 = [](std::vector<uint8_t>& b, size_t at, int v) {
        b[at] = uint8_t(v & 0xFF);
        b[at + 1] = uint8_t(v >> 8);
    };
    // The atlas width field follows the magic (4 bytes), six 16-bit fields (12 bytes) and 95
    // advance bytes: 4 + 12 + 95 = 111. The atlas pixels start 4 bytes later, at 115.
    const size_t atlasSizeAt = 4 + 2 * 6 + 95;
    // Each case damages one part of a good font. A baseline of 9 lies below the 8-pixel cell. A
    // first character of 250 pushes 95 glyphs past 255. An atlas 64 wide holds 8 * 6 = 48 cells,
    // fewer than 95. 65535 * 65535 = 4294836225 bytes is far more than the data.
    const std::vector<Case> cases = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "ends at byte 0"},
        {"magic", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "byte 0"},
        {"version", [&](std::vector<uint8_t>& b) { set16(b, 4, 2); }, "version 2 (byte 4)"},
        {"zero cell", [&](std::vector<uint8_t>& b) { set16(b, 6, 0); }, "bytes 6 to 9"},
        {"baseline below cell", [&](std::vector<uint8_t>& b) { set16(b, 10, 9); }, "byte 10"},
        {"glyphs past 255", [&](std::vector<uint8_t>& b) { set16(b, 12, 250); }, "bytes 12 to 15"},
        {"atlas too small", [&](std::vector<uint8_t>& b) { set16(b, atlasSizeAt, 64); }, "byte 111"},
        {"huge atlas", [&](std::vector<uint8_t>& b) { set16(b, atlasSizeAt, 65535); set16(b, atlasSizeAt + 2, 65535); },
         "needs 4294836225 bytes from byte 115"},
        {"truncated atlas", [](std::vector<uint8_t>& b) { b.resize(b.size() - 1); }, "from byte 115"},
        {"truncated header", [](std::vector<uint8_t>& b) { b.resize(9); }, "ends at byte 9"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh copy, so damage from one case never carries into the next.
        std::vector<uint8_t> b = good;
        c.damage(b);
        try {
            GFont::fromMemory("broken.fnt", b.data(), b.size());
            // Reaching this line means fromMemory returned a font instead of throwing.
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const GFont::Error& e) {
            // Every message must carry the name given to fromMemory and must say where in the
            // bytes the fault lies.
            EXPECT_NE(std::string::npos, std::string(e.what()).find("broken.fnt")) << c.what;
            EXPECT_NE(std::string::npos, std::string(e.what()).find(c.place)) << c.what << ": " << e.what();
        }
    }
    // A missing file only has to throw some std::exception, not necessarily GFont::Error.
    EXPECT_THROW(GFont::fromFile("no-such-font.fnt"), std::exception);
}

TEST(FontReader, FilesLargerThanAnyFontAreRefusedUnread) {
    const std::string dir = harness::makeScratchFolder("fonts");
    const std::string path = dir + "/huge.fnt";
    // Each oversize length is made as a sparse file, and bytesReadWhile counts what the load
    // reads, so the refusal must come from the file size alone, with almost nothing read.
    for (long long size : testsupport::oversizesFor(GFont::MAX_FILE_BYTES)) {
        SCOPED_TRACE(std::to_string(size) + " bytes");
        testsupport::makeSparseFile(path, size);
        std::string message;
        const long long read = testsupport::bytesReadWhile([&] {
            try {
                GFont::fromFile(path);
            } catch (const std::exception& e) {
                message = e.what();
            }
        });
        // The message gives the limit in MB and quotes the path.
        EXPECT_EQ(message, "File larger than 65 MB: \"" + path + "\"");
        EXPECT_LT(read, testsupport::UNREAD_SLACK_BYTES);
    }

    // A font padded up to the limit (bytes after the atlas are ignored) is read.
    const std::vector<uint8_t> font = gfxtest::makeTestFont();
    const std::string atLimit = dir + "/atlimit.fnt";
    {
        std::ofstream out(atLimit, std::ios::binary);
        out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
    }
    // truncate extends the file with zero bytes to exactly MAX_FILE_BYTES, the largest size
    // accepted; the reader ignores the bytes after the atlas.
    ASSERT_EQ(::truncate(atLimit.c_str(), GFont::MAX_FILE_BYTES), 0);
    EXPECT_EQ(GFont::fromFile(atLimit)->numGlyphs(), 95);
}

// ---------------------------------------------------------------- no context

TEST(NoContext, GLCapsAnswersFalse) {
    // Without a GL context every capability query answers false, zero or an empty string.
    EXPECT_FALSE(GLCaps::hasContext());
    EXPECT_FALSE(GLCaps::supports("GL_ARB_shader_objects"));
    EXPECT_FALSE(GLCaps::supports("GL_EXT_texture_cube_map"));
    EXPECT_EQ(0, GLCaps::numTextureUnits());
    EXPECT_EQ("", GLCaps::renderer());
}

TEST(NoContext, TexturesAreDecodedAndSizedWithoutGL) {
    // The global byte count is compared before and after a scope, so textures alive elsewhere do
    // not upset the test.
    size_t before = Texture::sizeOfAllTexturesInMemory();
    {
        GImage im(8, 4, 4);
        const std::string file = harness::makeScratchFolder("gfx_nocontext") + "/nocontext.png";
        im.save(file);
        // An 8 x 4 RGBA image is 8 * 4 * 4 = 128 bytes. With the mip chain it is counted as 512 /
        // 3 = 170 in integer division.
        TextureRef t = Texture::fromFile(file);
        EXPECT_EQ(8, t->width());
        EXPECT_EQ(4, t->height());
        // An ID of 0 shows nothing was uploaded, yet the image is still decoded, sized and given a
        // format.
        EXPECT_EQ(0u, t->openGLID());
        EXPECT_EQ(TextureFormat::RGBA8, t->format());
        EXPECT_FALSE(t->opaque());
        EXPECT_EQ(Rect2D::xywh(0, 0, 8, 4), t->rect2DBounds());
        // Mip chain counted as 4/3.
        EXPECT_EQ(before + 8 * 4 * 4 * 4 / 3, Texture::sizeOfAllTexturesInMemory());

        // An RGB8 texture has no alpha, so it reports opaque; without a context copyFromScreen
        // leaves it as it was.
        TextureRef e = Texture::createEmpty("Bloom map", 100, 75, TextureFormat::RGB8, Texture::DIM_2D_NPOT,
                                            Texture::CLAMP, Texture::BILINEAR_NO_MIPMAP);
        EXPECT_EQ(100, e->width());
        EXPECT_TRUE(e->opaque());
        e->copyFromScreen(Rect2D::xywh(0, 0, 100, 75));  // does nothing, no crash
        EXPECT_TRUE(e->invertY());

        uint8 grey[3] = {128, 128, 128};
        TextureRef m = Texture::fromMemory("Default Light Map", grey, TextureFormat::RGB8, 1, 1,
                                           TextureFormat::RGB8, Texture::CLAMP, Texture::NO_INTERPOLATION);
        EXPECT_EQ("Default Light Map", m->name());

        GImage one(2, 2, 3);
        TextureRef cube = Texture::fromGImage("cube", one, TextureFormat::AUTO, Texture::DIM_CUBE_MAP);
        EXPECT_EQ(Texture::DIM_CUBE_MAP, cube->dimension());
    }
    // Leaving the scope drops every TextureRef, and their bytes leave the global count.
    EXPECT_EQ(before, Texture::sizeOfAllTexturesInMemory());
}

TEST(NoContext, MissingOrCorruptImageThrowsGImageError) {
    const std::string folder = harness::makeScratchFolder("gfx_corrupt");
    // A missing file and an undecodable one both surface as GImage::Error.
    EXPECT_THROW(Texture::fromFile(folder + "/missing-texture.png"), GImage::Error);
    testsupport::writeFile(folder + "/corrupt.png", "not a png at all");
    EXPECT_THROW(Texture::fromFile(folder + "/corrupt.png"), GImage::Error);
}

TEST(NoContext, VARsKeepSizesAndCheckTheirArea) {
    size_t before = VARArea::sizeOfAllVARAreasInMemory();
    VARAreaRef area = VARArea::create(64, VARArea::WRITE_ONCE);
    // Creating the area adds its 64 bytes to the global count.
    EXPECT_EQ(before + 64, VARArea::sizeOfAllVARAreasInMemory());
    Array<Vector3> three;
    three.append(Vector3(1, 2, 3), Vector3(4, 5, 6), Vector3(7, 8, 9));
    VAR a(three, area);
    EXPECT_TRUE(a.valid());
    EXPECT_EQ(3, a.size());
    // maxSize is in bytes: 3 Vector3 values of 12 bytes each make 36.
    EXPECT_EQ(36u, a.maxSize());
    VAR empty(Array<Vector2>(), area);
    EXPECT_TRUE(empty.valid());
    EXPECT_EQ(0, empty.size());
    Array<Vector2> two;
    two.append(Vector2(1, 1), Vector2(2, 2));
    VAR b(two, area);  // 36 + 16 = 52 <= 64
    EXPECT_TRUE(b.valid());
    // The empty VAR took no bytes, so the area holds 36 + 0 + 16 = 52.
    EXPECT_EQ(52u, area->allocatedSize());
    {
        AssertionRecorder rec;
        // 52 + 36 = 88 exceeds 64, so the VAR is left invalid and the failure is recorded as an
        // assertion rather than thrown.
        VAR overflow(three, area);  // 36 more bytes do not fit
        EXPECT_FALSE(overflow.valid());
        ASSERT_EQ(1u, rec.failures.size());
        EXPECT_EQ("VARArea is too small for this VAR", rec.failures[0].message);
    }
    three[0] = Vector3(-1, -1, -1);
    a.update(three);
    // cpuData is read as floats, so element 0 is the x of the first vector, now -1.
    EXPECT_EQ(-1.0f, a.cpuData()[0]);
    {
        AssertionRecorder rec;
        Array<Vector3> four = three;
        four.append(Vector3());
        // Four vectors need 48 bytes, more than the 36 reserved for a, so the update records one
        // assertion and the size stays 3.
        a.update(four);
        EXPECT_EQ(1u, rec.failures.size());
        EXPECT_EQ(3, a.size());
    }
}

TEST(NoContext, ShaderIsNotOk) {
    // Without a context the shader is not ok, yet its argument list can still be filled.
    ShaderRef s = Shader::fromStrings("", "void main(void) { gl_FragColor = vec4(1.0); }");
    EXPECT_FALSE(s->ok());
    s->args.set("screenScale", Vector2(1, 1));
    s->args.set("screenImage", TextureRef());
    s->args.set("bloomMap", TextureRef());
    s->args.set("screenImage", TextureRef());
    EXPECT_EQ(0, s->args.args().at("screenImage").unit);
    // Texture arguments get units in the order they are first set. Setting screenImage again keeps
    // its unit 0, and bloomMap gets 1; the Vector2 takes no unit.
    EXPECT_EQ(1, s->args.args().at("bloomMap").unit);
}

TEST(NoContext, TextureManagerCachesPerFileAndSettings) {
    GImage im(2, 2, 3);
    const std::string folder = harness::makeScratchFolder("gfx_managed");
    im.save(folder + "/managed.png");
    TextureManager tm;
    TextureRef a = tm.loadTexture(folder + "/managed.png");
    TextureRef b = tm.loadTexture(folder + "/managed.png");
    TextureRef c = tm.loadTexture(folder + "/managed.png", TextureFormat::AUTO, Texture::CLAMP);
    // The same path with the same settings returns the cached texture, while a different wrap mode
    // makes a second entry. A failed load throws and adds nothing, so the size stays 2.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    EXPECT_EQ(2, tm.size());
    EXPECT_THROW(tm.loadTexture(folder + "/missing.png"), GImage::Error);
    EXPECT_EQ(2, tm.size());
}

// ---------------------------------------------------------------- lighting

TEST(LightingModel, SunAtTenInTheMorning) {
    LightingParameters p(toSeconds(10, 0, 0, AM), true, 41.7333);
    // The sun position is a unit vector, so the asin of its y is the elevation: about 40 degrees
    // at 10 AM at latitude 41.7333.
    double elevation = toDegrees(std::asin(p.sunPosition.y));
    EXPECT_NEAR(40.0, elevation, 1.0);
    EXPECT_GT(p.sunPosition.x, 0);  // east in the morning
    EXPECT_GT(p.sunPosition.z, 0);  // south
    EXPECT_NEAR(1.0, p.sunPosition.length(), 1e-5);
    EXPECT_EQ(-p.sunPosition, p.moonPosition);
    EXPECT_EQ(Color3(0.9f, 0.9f, 0.85f), p.lightColor);
    EXPECT_EQ(Color3(1, 1, 1), p.skyAmbient);
    GLight L = p.directionalLight();
    // A w of 0 makes the light directional.
    EXPECT_EQ(0.0f, L.position.w);
    EXPECT_TRUE(L.specular);
    EXPECT_TRUE(L.enabled);
    LightingParameters night(toSeconds(0, 0, 0, AM));
    EXPECT_LT(night.sunPosition.y, 0);
    EXPECT_LT(night.lightColor.r, 0.5f);
    // At midnight the sun is below the horizon and the light is dim. The light direction points
    // upward, to the moon opposite the sun.
    EXPECT_GT(night.lightDirection.y, 0);  // the moon lights the scene
}

TEST(LightingModel, LightingCopiesAreIndependent) {
    LightingRef a = Lighting::create();
    a->lightArray.append(GLight::directional(Vector3(0, -2, 0), Color3(1, 0, 0), false));
    // directional normalises its direction, so (0, -2, 0) is stored with y = -1.
    EXPECT_EQ(Vector4(0, -1, 0, 0).y, a->lightArray[0].position.y);
    // Creating from a Lighting copies its light array, so turning b's light green leaves a's red.
    LightingRef b = Lighting::create(*a);
    b->lightArray[0].color = Color3(0, 1, 0);
    EXPECT_EQ(Color3(1, 0, 0), a->lightArray[0].color);
    EXPECT_EQ(1, b->lightArray.size());
}

// ---------------------------------------------------------------- cameras

TEST(Cameras, ClipPlanesMatchBoxCulling) {
    GCamera cam;
    CoordinateFrame f(Vector3(10, 0, 0));
    f.lookAt(Vector3(0, 0, 0));  // looking along -x
    cam.setCoordinateFrame(f);
    Array<Plane> planes;
    // Six planes come back, and planes[0] is the near plane checked below.
    cam.getClipPlanes(Rect2D::xywh(0, 0, 800, 600), planes);
    ASSERT_EQ(6, planes.size());
    EXPECT_FALSE(Box(Vector3(-1, -1, -1), Vector3(1, 1, 1)).culledBy(planes));
    // A box from x 11 to 12 is behind the eye at x = 10. A box at z 30 lies far to the side,
    // outside the field of view.
    EXPECT_TRUE(Box(Vector3(11, -1, -1), Vector3(12, 1, 1)).culledBy(planes));
    EXPECT_TRUE(Box(Vector3(-1, -1, 30), Vector3(1, 1, 32)).culledBy(planes));
    // Near plane faces away from the eye, along the look vector.
    EXPECT_NEAR(-1.0f, planes[0].normal().x, 1e-5);
    // A point projects to the centre of the viewport.
    Vector3 p = cam.project(Vector3(0, 0, 0), Rect2D::xywh(0, 0, 800, 600));
    EXPECT_NEAR(400, p.x, 1e-3);
    EXPECT_NEAR(300, p.y, 1e-3);
}

TEST(Cameras, ControllerMovesOnlyWhenActiveAndTurnsWithTheRightButton) {
    ManualCameraController c;
    c.setMouseMode(ManualCameraController::MOUSE_DIRECT_RIGHT_BUTTON);
    c.setPosition(Vector3(0, 0, 0));
    UserInput ui;
    ui.beginEvents();
    // pressKey and addMouseMotion set this frame's input directly, without SDL events.
    ui.pressKey('w');
    ui.addMouseMotion(Vector2(100, 0));
    c.doSimulation(1.0, ui);
    EXPECT_EQ(Vector3(0, 0, 0), c.position());  // inactive
    c.setActive(true);
    // Half a second at 5 units per second moves the camera 2.5 along -z, the forward direction at
    // zero yaw.
    c.doSimulation(0.5, ui);
    EXPECT_NEAR(-2.5f, c.position().z, 1e-5);  // 5 units/s along -z
    EXPECT_EQ(0.0, c.yaw());                    // right button not held
    ui.pressKey(UserInput::GKEY_RIGHT_MOUSE);
    ui.releaseKey('w');
    // With the right button held, the 100 pixels of x motion from earlier in this frame turn the
    // yaw to -0.3, which is 0.003 radians per pixel, even with dt 0.
    c.doSimulation(0.0, ui);
    EXPECT_NEAR(-0.3, c.yaw(), 1e-9);
    ui.beginEvents();
    // A huge upward motion must stop at a pitch of 85 degrees.
    ui.addMouseMotion(Vector2(0, -100000));
    c.doSimulation(0.0, ui);
    EXPECT_NEAR(toRadians(85.0), c.pitch(), 1e-9);
    c.setPosition(Vector3(0, 8, 25));
    // Looking from (0, 8, 25) at the origin gives the direction of (0, -8, -25).
    c.lookAt(Vector3(0, 0, 0));
    Vector3 look = c.getCoordinateFrame().lookVector();
    EXPECT_NEAR(0, (look - (Vector3(0, -8, -25).direction())).length(), 1e-5);
}

// ---------------------------------------------------------------- application frame

// Runs one frame per entry of graphicsSeconds on a fake clock: logic takes
// 4 ms, graphics the entry's time, and the wait sleeps what it is asked to
// (from frame pacedFrom on; before it the wait returns at once, as the test
// and benchmark applets' waits do).
struct Recorder : public GApplet {
    std::vector<std::string> log;
    // The clock points at the fake time the app reads through setClock, so each phase moves time
    // on by its own cost.
    double* clock;
    std::vector<double> graphicsSeconds;
    // The clock when each frame's wait ended.
    std::vector<double> waitEnds;
    // How much later than asked each frame's sleep ends (0 past the end).
    std::vector<double> oversleep;
    // Frames before pacedFrom get waits that return at once, whatever they are asked.
    size_t pacedFrom = 0;
    size_t frame = 0;
    Recorder(GApp* a, double* c, std::vector<double> graphics)
        : GApplet(a), clock(c), graphicsSeconds(std::move(graphics)) {}
    void say(const std::string& s) { log.push_back(s); }
    void onInit() override { say("init"); }
    void onCleanup() override { say("cleanup"); }
    void onUserInput(UserInput*) override { say("input"); }
    void onNetwork() override { say("network"); }
    void onSimulation(RealTime rdt, SimTime sdt, SimTime idt) override {
        char buf[96];
        std::snprintf(buf, sizeof(buf), "sim %.3f %.3f %.4f", rdt, sdt, idt);
        say(buf);
    }
    void onLogic() override {
        say("logic");
        *clock += 0.004;
    }
    void onWait(RealTime t, RealTime d) override {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "wait %.3f %.4f", t, d);
        say(buf);
        // When the frame's elapsed time t is under its length d, the sleep lasts d - t plus any
        // lateness set for the frame. Otherwise the wait returns at once.
        if (frame >= pacedFrom && d > t) *clock += d - t + (frame < oversleep.size() ? oversleep[frame] : 0);
        waitEnds.push_back(*clock);
    }
    void onGraphics(RenderDevice* rd) override {
        say(rd ? "graphics" : "graphics (headless)");
        *clock += graphicsSeconds[frame];
        // Setting endApplet after the last entry stops run, so the applet runs one frame per entry
        // of graphicsSeconds.
        if (++frame == graphicsSeconds.size()) endApplet = true;
    }
};

// These settings run without a display, write no licence file and log into a scratch folder.
GAppSettings headlessSettings() {
    GAppSettings s;
    s.headless = true;
    s.writeLicenseFile = false;
    s.logFilename = harness::makeScratchFolder("gfx_headless") + "/log.txt";
    return s;
}

TEST(AppletFrame, PhasesRunInOrderWithRealSimulationAndIdealSteps) {
    GApp app(headlessSettings());
    double fake = 100.0;
    app.setClock([&] { return fake; });
    Recorder r(&app, &fake, {0.006, 0.006, 0.006});
    // Simulation runs at half real time: the second frame's real step of 0.023 s gives a
    // simulation step of 0.011 s. The ideal step is 0.5 / 60 = 0.0083 in every frame.
    r.setSimTimeRate(0.5);
    r.run();
    const std::vector<std::string> expected = {
        "init",
        // The first frame: no time passed before it.
        "input", "network", "sim 0.000 0.000 0.0083", "logic", "wait 0.004 0.0167", "graphics (headless)",
        // The first frame's graphics (6 ms) came after its wait; from then
        // on the wait counts the previous frame's graphics too, and frames
        // last exactly 1/60 s.
        "input", "network", "sim 0.023 0.011 0.0083", "logic", "wait 0.010 0.0167", "graphics (headless)",
        "input", "network", "sim 0.017 0.008 0.0083", "logic", "wait 0.010 0.0167", "graphics (headless)",
        "cleanup"};
    EXPECT_EQ(expected, r.log);
    // realTime sums the real steps 0 + 0.0227 + 0.0167, which equals 0.006 + 2/60. simTime is half
    // of that, and idealSimTime is three steps of 0.5 / 60.
    EXPECT_NEAR(0.006 + 2.0 / 60, r.realTime(), 1e-9);
    EXPECT_NEAR(0.5 * (0.006 + 2.0 / 60), r.simTime(), 1e-9);
    EXPECT_NEAR(3 * 0.5 / 60, r.idealSimTime(), 1e-9);
    // Frames exactly 1/60 s apart give 60 frames per second.
    EXPECT_NEAR(60.0, app.graphicsWatch.FPS(), 1e-6);
}

TEST(AppletFrame, FramesComeOneSixtiethApartWhenTheirWorkFitsAndWithoutWaitWhenNot) {
    // Graphics times in ms; the work between two waits is the previous
    // frame's graphics and this frame's 4 ms of logic.
    const std::vector<double> graphicsMs = {6, 6, 20, 6, 12.6, 12.7, 30, 6, 6};
    std::vector<double> graphics;
    for (double ms : graphicsMs) graphics.push_back(ms / 1000);
    GApp app(headlessSettings());
    double fake = 100.0;
    app.setClock([&] { return fake; });
    Recorder r(&app, &fake, graphics);
    r.run();
    ASSERT_EQ(graphics.size(), r.waitEnds.size());
    for (size_t k = 1; k < graphics.size(); ++k) {
        const double work = graphics[k - 1] + 0.004;
        SCOPED_TRACE(testing::Message() << "frame " << k << ", work since the last wait " << std::fixed
                                         << std::setprecision(1) << 1000 * work << " ms");
        // The gap is 1/60 s when the work fits and the work itself when it does not. After 20 ms
        // of graphics it is 24 ms. 12.6 + 4 = 16.6 ms fits under 16.67 ms, but 12.7 + 4 = 16.7 ms
        // does not, so that gap is 16.7 ms.
        EXPECT_NEAR(std::max(1.0 / 60, work), r.waitEnds[k] - r.waitEnds[k - 1], 1e-9);
    }
}

TEST(AppletFrame, ASleepThatEndsLateDoesNotLengthenTheFrames) {
    // Every sleep ends 0.3 ms late; the frames still come 1/60 s apart
    // (after the first), and a frame that does not fit waits not at all.
    const std::vector<double> graphics = {0.006, 0.006, 0.006, 0.006, 0.020, 0.006, 0.006};
    GApp app(headlessSettings());
    double fake = 100.0;
    app.setClock([&] { return fake; });
    Recorder r(&app, &fake, graphics);
    r.oversleep.assign(graphics.size(), 0.0003);
    r.run();
    ASSERT_EQ(graphics.size(), r.waitEnds.size());
    // Gap 5 follows the 20 ms of graphics: 20 + 4 = 24 ms of work and no sleep. Each earlier
    // lateness of 0.3 ms is taken out of the next wait, so those gaps stay at 1/60 s.
    const double expected[] = {0, 1.0 / 60, 1.0 / 60, 1.0 / 60, 1.0 / 60, 0.024, 1.0 / 60};
    for (size_t k = 1; k < graphics.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        // After the frame that did not fit the count starts afresh, from a
        // wait that did not sleep, so the next sleep's lateness shows once.
        const double late = (k == 6) ? r.oversleep[k] : 0;
        EXPECT_NEAR(expected[k] + late, r.waitEnds[k] - r.waitEnds[k - 1], 1e-9);
    }
}

TEST(AppletFrame, ASleepLateByLessThanAFrameIsMadeUpAndOneLateByMoreIsNot) {
    // Frame 2's sleep ends late; the frames before and after it take 10 ms
    // of work each.
    struct Case {
        double late;
        double nextFrame;
    };
    const Case cases[] = {
        {0.0003, 1.0 / 60 - 0.0003},
        {0.005, 1.0 / 60 - 0.005},
        // Overslept by more than a frame (the machine was busy): catching up
        // would take frames without waits, so the count starts afresh.
        {0.025, 1.0 / 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sleep late by " << c.late << " s");
        const std::vector<double> graphics(5, 0.006);
        GApp app(headlessSettings());
        double fake = 100.0;
        app.setClock([&] { return fake; });
        Recorder r(&app, &fake, graphics);
        r.oversleep = {0, 0, c.late};
        r.run();
        ASSERT_EQ(graphics.size(), r.waitEnds.size());
        // Gap 2 includes the lateness. When the lateness is under a frame, gap 3 is shortened by
        // it, bringing the schedule back. At 25 ms, more than 1/60 s, gap 3 is a full 1/60 s.
        const double expected[] = {0, 1.0 / 60, 1.0 / 60 + c.late, c.nextFrame, 1.0 / 60};
        for (size_t k = 1; k < graphics.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "frame " << k);
            EXPECT_NEAR(expected[k], r.waitEnds[k] - r.waitEnds[k - 1], 1e-9);
        }
    }
}

TEST(AppletFrame, WaitsThatReturnAtOnceLeaveTheLaterSleepsOneFrameApart) {
    // 100 frames of 10 ms whose waits return without sleeping, then frames
    // whose waits sleep: those come 1/60 s apart from the first on.
    const size_t unpaced = 100;
    const std::vector<double> graphics(unpaced + 4, 0.006);
    GApp app(headlessSettings());
    double fake = 100.0;
    app.setClock([&] { return fake; });
    Recorder r(&app, &fake, graphics);
    r.pacedFrom = unpaced;
    r.run();
    ASSERT_EQ(graphics.size(), r.waitEnds.size());
    for (size_t k = 1; k < graphics.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "frame " << k);
        // Unpaced frames last exactly their work, 6 + 4 = 10 ms. The first paced frame already
        // ends 1/60 s after the one before, so time spent in earlier frames is not made up.
        EXPECT_NEAR(k < unpaced ? 0.010 : 1.0 / 60, r.waitEnds[k] - r.waitEnds[k - 1], 1e-9);
    }
}

TEST(AppletFrame, DebugCameraFollowsTheControllerAndAttachKeepsWhatWasPlaced) {
    GApp app(headlessSettings());
    EXPECT_FALSE(app.debugController.active());
    EXPECT_EQ(Vector3(0, 8, 25), app.debugCamera.getCoordinateFrame().translation);
    struct Placer : public GApplet {
        explicit Placer(GApp* a) : GApplet(a) {}
        // The placement happens in onInit, before the first frame; run must keep it, and the
        // controller must take its position from it.
        void onInit() override {
            CoordinateFrame f(Vector3(0, 3, 5));
            f.lookAt(Vector3(0, 0, 0));
            app->debugCamera.setCoordinateFrame(f);
        }
        // An empty onWait keeps the single frame from sleeping.
        void onWait(RealTime, RealTime) override {}
        void onGraphics(RenderDevice*) override { endApplet = true; }
    } placer(&app);
    placer.run();
    EXPECT_NEAR(0, (app.debugCamera.getCoordinateFrame().translation - Vector3(0, 3, 5)).length(), 1e-5);
    EXPECT_NEAR(0, (app.debugController.position() - Vector3(0, 3, 5)).length(), 1e-5);
}

TEST(AppletFrame, DefaultWaitSleepsTheRestOfTheFrame) {
    GApp app(headlessSettings());
    struct Waiter : public GApplet {
        explicit Waiter(GApp* a) : GApplet(a) {}
        // callWait lets the test reach onWait directly, without running frames.
        void callWait(RealTime t, RealTime d) { onWait(t, d); }
    } w(&app);
    double start = System::time();
    // At t = 0 in a 30 ms frame, the default wait should sleep nearly all of it; at least 25 ms is
    // required.
    w.callWait(0.0, 0.03);
    EXPECT_GE(System::time() - start, 0.025);
    // Already late, a minute into a frame of half a minute: no sleep. A sleep
    // of the frame's length or of the lateness would take 30 s; no machine,
    // however busy, takes 10 s to return from a call that does not sleep.
    start = System::time();
    w.callWait(60.0, 30.0);
    EXPECT_LT(System::time() - start, 10.0);
}

TEST(Application, RunReportsThrownTextsAsAssertionsAndRefusedFilesAsErrors) {
    struct Thrower : public GApp {
        int kind;
        Thrower(int k) : GApp(headlessSettings()), kind(k) {}
        void main() override {
            if (kind == 0) throw "No such character.";
            if (kind == 1) throw std::string("ControllerType unsupported by Crawler.");
            if (kind == 2) throw GImage::Error("Corrupt image", "crawlerButton.png");
        }
    };
    const struct {
        const char* text;
        bool assertion;  // else one "Error: " line in the log
    } expected[] = {{"No such character.", true},
                    {"ControllerType unsupported by Crawler.", true},
                    {"Error: Corrupt image: \"crawlerButton.png\"", false}};
    // Texts thrown as C strings or as std::string become a failed assertion of "false" that
    // carries the text. A GImage::Error becomes one "Error: " line in the log. Each case marks the
    // app as ended with an error.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(expected[k].text);
        Thrower app(k);
        const std::string logPath = harness::makeScratchFolder("apprun") + "/log.txt";
        // The common log points at a fresh file for this run only and is unset afterwards, so the
        // file holds only this run's output.
        Log::setCommonFile(logPath);
        AssertionRecorder rec;
        app.run();
        Log::setCommonFile("");
        std::ifstream in(logPath);
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (expected[k].assertion) {
            ASSERT_EQ(1u, rec.failures.size());
            EXPECT_EQ("false", rec.failures[0].expression);
            EXPECT_NE(std::string::npos, rec.failures[0].message.find(expected[k].text));
        } else {
            EXPECT_TRUE(rec.failures.empty());
            EXPECT_EQ(log, std::string(expected[k].text) + "\n");
        }
        EXPECT_TRUE(app.endedWithError());
    }
    // A main that returns normally is not an error.
    GApp fine(headlessSettings());
    fine.run();
    EXPECT_FALSE(fine.endedWithError());
}

TEST(Application, WritesTheLicenceOnlyWhenMissingAndFindsTheDataFolder) {
    // The licence file and the data folder are found in the working folder.
    testsupport::InFolder folder(harness::makeScratchFolder("gfx_licence"));
    GAppSettings s = headlessSettings();
    s.writeLicenseFile = true;
    s.debugFontName = "gfx-test-debug.fnt";
    std::vector<uint8_t> font = gfxtest::makeTestFont();
    {
        std::ofstream out("gfx-test-debug.fnt", std::ios::binary);
        out.write(reinterpret_cast<const char*>(font.data()), std::streamsize(font.size()));
    }
    {
        GApp app(s);
        std::string reason;
        // With writeLicenseFile set and no licence present, constructing the app writes one.
        EXPECT_EQ(lookUpFile(GApp::LICENSE_FILENAME, reason), FileLookup::FOUND);
        EXPECT_EQ("./", app.dataDir);
        EXPECT_TRUE(app.debugFont.notNull());
    }
    // A licence that already exists must survive the next app unchanged.
    std::ofstream(GApp::LICENSE_FILENAME) << "kept";
    {
        GApp app(s);
    }
    std::ifstream in(GApp::LICENSE_FILENAME);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ("kept", text);
    std::remove(GApp::LICENSE_FILENAME);
    std::remove("gfx-test-debug.fnt");

    s.debugFontName = "no-such-debug-font.fnt";
    s.dataDir = "somewhere";
    // A missing debug font leaves debugFont null instead of throwing, and dataDir gains a trailing
    // slash.
    GApp missing(s);
    EXPECT_TRUE(missing.debugFont.isNull());
    EXPECT_EQ("somewhere/", missing.dataDir);
}

// ---------------------------------------------------------------- sound

TEST(SoundStandIn, CountsTheLifeCycleCalls) {
    // The counters are global, so they are reset first to make the counts below this test's alone.
    FMOD::resetCallCounts();
    FMOD::System* system = nullptr;
    EXPECT_EQ(FMOD_OK, FMOD::System_Create(&system));
    ASSERT_NE(nullptr, system);
    EXPECT_EQ(FMOD_OK, system->init(100, 0, nullptr));
    EXPECT_EQ(100, system->maxChannels());
    EXPECT_EQ(FMOD_OK, system->close());
    EXPECT_EQ(FMOD_OK, system->release());
    const FMOD::CallCounts& c = FMOD::callCounts();
    EXPECT_EQ(1, c.create);
    EXPECT_EQ(1, c.init);
    EXPECT_EQ(100, c.lastInitChannels);
    EXPECT_EQ(0u, c.lastInitFlags);
    EXPECT_EQ(nullptr, c.lastInitExtraDriverData);
    EXPECT_EQ(1, c.close);
    EXPECT_EQ(1, c.release);
    // After release no system is counted as live.
    EXPECT_EQ(0, c.live);
}

}  // namespace
