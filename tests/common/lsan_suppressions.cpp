// Leak-checker suppressions for programs that open an OpenGL window: the X11,
// D-Bus, SDL and Mesa libraries keep allocations alive until the process
// exits, which LeakSanitizer would report as leaks. Add this file to the
// sources of every test that opens a window.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGLX.so\n"
           "leak:libGLdispatch.so\n"
           "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libSDL2\n"
           "leak:libLLVM\n";
}
