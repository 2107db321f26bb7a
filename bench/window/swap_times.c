// Preloaded into the game (LD_PRELOAD), this writes the time of every buffer
// swap to the file named by VELMARIN_SWAP_LOG: one line per frame, seconds on
// the monotonic clock with microseconds, taken when SDL_GL_SwapWindow returns
// (the frame is on the screen). Nothing in the game changes; without the
// variable, or when the file cannot be opened, nothing is written.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

typedef struct SDL_Window SDL_Window;
typedef void (*SwapFunction)(SDL_Window*);

static SwapFunction realSwap;
static int logFile = -1;

// Once, at the first swap: the real swap and the log. Without the real swap
// (said once on stderr) nothing is drawn, so nothing is logged either.
static void openLog(void) {
    realSwap = (SwapFunction)dlsym(RTLD_NEXT, "SDL_GL_SwapWindow");
    if (!realSwap) {
        const char* why = dlerror();
        fprintf(stderr, "swap_times: no SDL_GL_SwapWindow to call (%s); no swap is logged\n", why ? why : "not found");
        return;
    }
    const char* path = getenv("VELMARIN_SWAP_LOG");
    if (path) logFile = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC, 0644);
}

void SDL_GL_SwapWindow(SDL_Window* window) {
    // The game swaps from its one drawing thread.
    static int opened = 0;
    if (!opened) {
        opened = 1;
        openLog();
    }
    if (!realSwap) return;
    realSwap(window);
    if (logFile < 0) return;
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[32];
    const int n = snprintf(line, sizeof line, "%lld.%06ld\n", (long long)now.tv_sec, now.tv_nsec / 1000);
    // Unbuffered: the game may end at once (Escape) without flushing anything.
    if (write(logFile, line, (size_t)n) != n) {
        close(logFile);
        logFile = -1;
    }
}
