// The Lua binding of GameUI (see ui/gameui_lua.h).
//
// Lua 5.4 is built as C and raises its errors with longjmp, which skips C++
// destructors. So every host function reads its Lua arguments into plain
// values first (any Lua error there unwinds nothing of ours), then does its
// C++ work in a scope that is closed before it raises a Lua error of its own.
// A C++ exception (a font or image that cannot be loaded) never crosses the
// interpreter: it is kept, the script is stopped, and the run rethrows it
// after closing the state.
#include "ui/gameui_lua.h"

#include <cstdio>
#include <exception>
#include <string>

#include <lua.hpp>

#include "G3D/GApp.h"
#include "G3D/GFont.h"
#include "G3D/Rect2D.h"
#include "G3D/Texture.h"
#include "G3D/TextureFormat.h"
#include "G3D/debugAssert.h"
#include "G3D/fileutils.h"
#include "ui/gameui.h"
#include "vosk/vapp.h"

using namespace G3D;

namespace {

// What the host functions of one run share; found through the state's extra
// space.
struct RunContext {
    GameUI* menu = nullptr;
    // The first C++ exception a host function caught; rethrown by the run.
    std::exception_ptr pending;
};

RunContext* context(lua_State* L) { return *static_cast<RunContext**>(lua_getextraspace(L)); }

// The menu of argument 1. Choice: anything but G_UI there is a script error
// (a wrong pointer would be used as the menu and crash).
GameUI* menuArgument(lua_State* L, const char* function) {
    RunContext* run = context(L);
    if (!lua_islightuserdata(L, 1) || lua_touserdata(L, 1) != run->menu) {
        luaL_error(L, "%s expects G_UI as its first argument", function);
    }
    return run->menu;
}

// The data folder of the running application. Choice: with no application
// running (the menu used outside the program), the menu's own application's,
// and with none at all the working folder.
std::string dataFolder(const GameUI& menu) {
    if (vosk::appRunner.app) {
        return vosk::appRunner.app->dataDir;
    }
    if (menu.application()) {
        return menu.application()->dataDir;
    }
    return "";
}

TextureRef loadImage(const char* file, const TextureFormat* format) {
    return Texture::fromFile(file, format, Texture::DIM_2D, Texture::Settings::defaults(),
                             Texture::PreProcess::defaults());
}

// Runs body (C++ work only, no Lua errors inside). A thrown exception is kept
// for the run and turned into a Lua error carrying its text, raised after
// body's objects are gone.
template <typename Body>
int guarded(lua_State* L, Body body) {
    bool failed = false;
    try {
        body();
    } catch (const std::exception& e) {
        context(L)->pending = std::current_exception();
        lua_pushstring(L, e.what());
        failed = true;
    } catch (...) {
        context(L)->pending = std::current_exception();
        lua_pushstring(L, "unknown exception");
        failed = true;
    }
    if (failed) {
        return lua_error(L);
    }
    return 0;
}

// Reads t[key] of the table at index t as a number (0 when absent or not a
// number); leaves the stack as it was.
double numberField(lua_State* L, int t, const char* key) {
    lua_pushstring(L, key);
    lua_gettable(L, t);
    double v = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return v;
}

// Reads indices 1..n of the table at the top of the stack into out as
// numbers (0 for a missing entry).
void readIndices(lua_State* L, float* out, int n) {
    for (int i = 0; i < n; ++i) {
        lua_geti(L, -1, i + 1);
        out[i] = float(lua_tonumber(L, -1));
        lua_pop(L, 1);
    }
}

int addText(lua_State* L) {
    GameUI* menu = menuArgument(L, "AddText");
    if (!lua_istable(L, 2)) {
        return luaL_error(L, "AddText expects a table as its second argument");
    }

    // The strings stay on the stack (slots 3 and 4) while their pointers are
    // used.
    lua_pushstring(L, "font");
    lua_gettable(L, 2);
    if (lua_type(L, -1) != LUA_TSTRING) {
        return luaL_error(L, "AddText needs a \"font\" string in its table");
    }
    const char* font = lua_tostring(L, -1);

    const double size = numberField(L, 2, "size");
    const float x = float(numberField(L, 2, "x"));
    const float y = float(numberField(L, 2, "y"));

    float color[3] = {1.0f, 1.0f, 1.0f};
    lua_pushstring(L, "color");
    lua_gettable(L, 2);
    if (!lua_isnil(L, -1)) {
        readIndices(L, color, 3);
    }
    lua_pop(L, 1);

    // No outline: fully transparent.
    float outline[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    lua_pushstring(L, "outline");
    lua_gettable(L, 2);
    if (!lua_isnil(L, -1)) {
        readIndices(L, outline, 4);
    }
    lua_pop(L, 1);

    lua_pushstring(L, "text");
    lua_gettable(L, 2);
    const char* text = "";
    if (!lua_isnil(L, -1)) {
        text = lua_tostring(L, -1);
        if (!text) {
            return luaL_error(L, "AddText: \"text\" must be a string");
        }
    }

    return guarded(L, [&] {
        GFontRef f = GFont::fromFile(dataFolder(*menu) + font);
        menu->addText(f, size, Vector2(x, y), text, Color3(color[0], color[1], color[2]),
                      Color4(outline[0], outline[1], outline[2], outline[3]));
    });
}

int addButton(lua_State* L) {
    GameUI* menu = menuArgument(L, "AddButton");
    const float x = float(lua_tonumber(L, 2));
    const float y = float(lua_tonumber(L, 3));
    const float w = float(lua_tonumber(L, 4));
    const float h = float(lua_tonumber(L, 5));
    const char* normal = lua_tostring(L, 6);
    const char* hover = lua_tostring(L, 7);
    const char* toggledHover = lua_tostring(L, 8);
    if (!normal || !hover || !toggledHover) {
        return luaL_error(L, "AddButton needs image file names as arguments 6, 7 and 8");
    }
    return guarded(L, [&] {
        TextureRef t = loadImage(toggledHover, TextureFormat::RGBA8);
        TextureRef hv = loadImage(hover, TextureFormat::RGBA8);
        TextureRef n = loadImage(normal, TextureFormat::RGBA8);
        menu->addButton(Rect2D::xywh(x, y, w, h), n, hv, t);
    });
}

int addSprite(lua_State* L) {
    GameUI* menu = menuArgument(L, "AddSprite");
    const char* image = lua_tostring(L, 2);
    if (!image) {
        return luaL_error(L, "AddSprite needs an image file name as argument 2");
    }
    const float x = float(lua_tonumber(L, 3));
    const float y = float(lua_tonumber(L, 4));
    const float w = float(lua_tonumber(L, 5));
    const float h = float(lua_tonumber(L, 6));
    return guarded(L, [&] { menu->addSprite(loadImage(image, TextureFormat::RGBA8), Rect2D::xywh(x, y, w, h)); });
}

int addBackground(lua_State* L) {
    GameUI* menu = menuArgument(L, "AddBackground");
    const char* image = lua_tostring(L, 2);
    if (!image) {
        return luaL_error(L, "AddBackground needs an image file name as argument 2");
    }
    return guarded(L, [&] { menu->addBackground(loadImage(image, TextureFormat::AUTO)); });
}

}  // namespace

namespace GameUIScript {

const Function functions[] = {
    {"AddText", addText},
    {"AddButton", addButton},
    {"AddSprite", addSprite},
    {"AddBackground", addBackground},
    {nullptr, nullptr},
};

const char* const panicMessage = "Died from within Lua.  Ending program.";

int panic(lua_State*) {
    std::fprintf(stderr, "%s\n", panicMessage);
    debugAssert(0);
    return 0;
}

}  // namespace GameUIScript

// ---- GameUI members of the binding ------------------------------------------------

GameUI::GameUI(GApp* app, const std::string& scriptFile) : GameUI(app) { runScript(scriptFile); }

namespace {

// A menu script adds a few dozen items, one call of at most a few hundred
// bytes each; 1 MB holds thousands of them, more than a 1024 x 768 window
// can show, and keeps a file that is no menu script from being read whole.
const int64 MAX_SCRIPT_BYTES = int64(1) << 20;

// What of text is Lua, as luaL_loadfile takes it: without a UTF-8 byte
// order mark and without a first line that starts with '#' (a "#!" line),
// whose line end stays so that line numbers hold.
const char* luaText(const std::string& text, size_t& size) {
    size_t start = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (start < text.size() && text[start] == '#') {
        const size_t end = text.find('\n', start);
        start = end == std::string::npos ? text.size() : end;
    }
    size = text.size() - start;
    return text.data() + start;
}

}  // namespace

void GameUI::runScript(const std::string& scriptFile) {
    // Read as every data file is, so a script that cannot be read is refused
    // with the same reason; like a load error, that is one line on stderr.
    std::string text;
    try {
        text = readWholeFile(scriptFile, MAX_SCRIPT_BYTES);
    } catch (const FileRefused& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return;
    }
    lua_State* L = luaL_newstate();
    if (!L) {
        std::fprintf(stderr, "Cannot run \"%s\": no memory for a Lua state\n", scriptFile.c_str());
        return;
    }
    RunContext run;
    run.menu = this;
    *static_cast<RunContext**>(lua_getextraspace(L)) = &run;

    luaL_requiref(L, LUA_GNAME, luaopen_base, 1);
    luaL_requiref(L, LUA_IOLIBNAME, luaopen_io, 1);
    lua_pop(L, 2);
    lua_atpanic(L, GameUIScript::panic);

    for (const GameUIScript::Function* f = GameUIScript::functions; f->name; ++f) {
        lua_register(L, f->name, f->function);
    }
    lua_pushlightuserdata(L, this);
    lua_setglobal(L, "G_UI");

    size_t size = 0;
    const char* code = luaText(text, size);
    // "@file": Lua's messages name the file, as for luaL_dofile.
    const std::string chunkName = "@" + scriptFile;
    if ((luaL_loadbuffer(L, code, size, chunkName.c_str()) != LUA_OK || lua_pcall(L, 0, LUA_MULTRET, 0) != LUA_OK) &&
        !run.pending) {
        // What 5.0's lua_dofile gave the alert function.
        const char* message = lua_tostring(L, -1);
        std::fprintf(stderr, "%s\n", message ? message : "(error object is not a string)");
    }
    lua_close(L);

    if (run.pending) {
        std::rethrow_exception(run.pending);
    }
}

void GameUI::runScript(const std::string& scriptFile, Array<int>& ids) {
    runScript(scriptFile);
    for (int i = 0; i < numItems(); ++i) {
        ids.append(i);
    }
}

