// The Lua binding of GameUI: a menu can be filled by a Lua script file
// (GameUI::runScript and the GameUI constructor that takes a script, defined
// with the binding in gameui_lua.cpp).
//
// A run opens a fresh Lua state with only the base and io libraries, sets
// the globals AddText, AddButton, AddSprite, AddBackground (host functions
// that add one item each) and G_UI (a light userdata standing for the menu),
// runs the file and closes the state. Nothing of the state survives a run.
//
// Script calls (positional arguments, no results):
//   AddText(G_UI, {font=, size=, x=, y=, color={r,g,b}, outline={r,g,b,a}, text=})
//   AddButton(G_UI, x, y, width, height, normalImage, hoverImage, toggledHoverImage)
//   AddSprite(G_UI, image, x, y, width, height)
//   AddBackground(G_UI, image)
// Fonts are looked up in the running application's data folder; image names
// are used as given (relative to the working folder).
//
// The script file is read whole (at most 1 MB) as every data file is: one
// that cannot be read is one line on stderr with the reader's reason
// ("File not found: \"menu.lua\"") and adds nothing. Load and run errors
// are written to stderr and end the script early; the items it added before
// stay. A font or image that cannot be loaded stops the
// script, and the loader's exception is rethrown from runScript after the
// state is closed.
//
// Lua is 5.4 here (the binding was first written for Lua 5.0): the state comes from
// luaL_newstate, the libraries are opened through luaL_requiref and the
// file's text runs through luaL_loadbuffer (chunk name "@<file>", so
// messages name the file) and lua_pcall; a load or run error, which 5.0's
// lua_dofile sent to the base library's alert function, is written to
// stderr by the binding.
#pragma once

struct lua_State;

namespace GameUIScript {

// One host function the binding registers as a global of that name.
struct Function {
    const char* name;
    int (*function)(lua_State*);
};

// The host functions in registration order, closed by a {nullptr, nullptr}
// pair.
extern const Function functions[];

// Written to stderr (with a line end) by the panic handler.
extern const char* const panicMessage;

// The panic handler of the binding's states: writes panicMessage and fails a
// debug assertion "0"; when that returns, Lua ends the process.
int panic(lua_State* L);

}  // namespace GameUIScript
