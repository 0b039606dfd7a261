// Preloaded into a run of scripts/run.sh by run_check.sh: an open() that creates or truncates a
// file whose name ends in one of the suffixes of LATE_OPEN_SUFFIXES (':' between them) first
// waits LATE_OPEN_MS milliseconds, as a program started in the background on a busy machine
// makes the file its output goes to late.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

typedef int (*OpenFunction)(const char *, int, ...);

static void waitIfLate(const char *path, int flags)
{
    if ((flags & (O_CREAT | O_TRUNC)) != (O_CREAT | O_TRUNC))
        return;
    const char *suffixes = getenv("LATE_OPEN_SUFFIXES");
    const char *delay = getenv("LATE_OPEN_MS");
    if (!suffixes || !delay)
        return;
    const size_t length = strlen(path);
    for (const char *suffix = suffixes; *suffix;) {
        const char *end = strchrnul(suffix, ':');
        const size_t size = (size_t)(end - suffix);
        if (size && size <= length && strncmp(path + length - size, suffix, size) == 0) {
            const long ms = atol(delay);
            struct timespec left = {ms / 1000, (ms % 1000) * 1000000L};
            // A signal the process handles cuts the sleep short: the rest is slept still.
            while (nanosleep(&left, &left) != 0 && errno == EINTR) {
            }
            return;
        }
        suffix = *end ? end + 1 : end;
    }
}

static int openLate(const char *name, const char *path, int flags, va_list arguments)
{
    int mode = 0;
    if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE)
        mode = va_arg(arguments, int);
    const int saved = errno;
    waitIfLate(path, flags);
    errno = saved;
    const OpenFunction next = (OpenFunction)dlsym(RTLD_NEXT, name);
    return next(path, flags, mode);
}

int open(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int result = openLate("open", path, flags, arguments);
    va_end(arguments);
    return result;
}

int open64(const char *path, int flags, ...)
{
    va_list arguments;
    va_start(arguments, flags);
    const int result = openLate("open64", path, flags, arguments);
    va_end(arguments);
    return result;
}
