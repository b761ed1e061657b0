// fopen as the device's C runtime offers it: it opens files, and nothing else.
//
// The device's file system holds only files and folders. Here a name may also stand for a FIFO,
// whose open waits for a writer, or for a socket, a device or a directory, none of which reads as
// a file. The program links with --wrap=fopen, so its calls land here. The name is first looked
// up without opening what it names (O_PATH: no FIFO is joined, no device driver is called), the
// descriptor says what it is, and only a regular file is then opened, through that descriptor
// itself (/proc/self/fd), so that nothing can be put in its place between the look and the open.
// Anything else fails at once, as a name that cannot be opened.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The open flags for a C mode string, and the mode fdopen gets for them; false for a mode the
// C runtime does not define ("r", "w" or "a", then any of "b", "+", "x", "e").
bool openFlags(const char* mode, int* flags, char* streamMode) {
    int access, creation;
    switch (mode[0]) {
    case 'r': access = O_RDONLY; creation = 0; break;
    case 'w': access = O_WRONLY; creation = O_CREAT | O_TRUNC; break;
    case 'a': access = O_WRONLY; creation = O_CREAT | O_APPEND; break;
    default: return false;
    }
    bool update = false;
    for (const char* option = mode + 1; *option != '\0'; ++option) {
        switch (*option) {
        case 'b': break;
        case '+': update = true; break;
        case 'x': creation |= O_EXCL; break;
        case 'e': creation |= O_CLOEXEC; break;
        default: return false;
        }
    }
    *flags = (update ? O_RDWR : access) | creation;
    streamMode[0] = mode[0];
    streamMode[1] = update ? '+' : '\0';
    streamMode[2] = '\0';
    return true;
}

// A descriptor for what path names if that is a regular file, opened with flags; -1 with errno
// set otherwise.
int openIfRegular(const char* path, int flags) {
    const int name = open(path, O_PATH | O_CLOEXEC);
    if (name < 0) {
        // Nothing there yet: what this call creates is a regular file, and O_EXCL makes sure it
        // is this call that creates it.
        if (errno != ENOENT || (flags & O_CREAT) == 0) return -1;
        return open(path, flags | O_EXCL, 0666);
    }
    struct stat status;
    int refusal = 0;
    if (fstat(name, &status) != 0) {
        refusal = errno;
    } else if (S_ISDIR(status.st_mode)) {
        refusal = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        refusal = ENXIO;
    } else if ((flags & O_EXCL) != 0) {
        refusal = EEXIST;
    }
    int descriptor = -1;
    if (refusal == 0) {
        char same[32];
        snprintf(same, sizeof same, "/proc/self/fd/%d", name);
        descriptor = open(same, flags & ~(O_CREAT | O_EXCL));
        if (descriptor < 0) refusal = errno;
    }
    close(name);
    errno = refusal;
    return descriptor;
}

FILE* openRegularFile(const char* path, const char* mode) {
    int flags = 0;
    char streamMode[3];
    if (path == NULL || mode == NULL || !openFlags(mode, &flags, streamMode)) {
        errno = EINVAL;
        return NULL;
    }
    const int descriptor = openIfRegular(path, flags);
    if (descriptor < 0) return NULL;
    FILE* stream = fdopen(descriptor, streamMode);
    if (stream == NULL) {
        const int error = errno;
        close(descriptor);
        errno = error;
    }
    return stream;
}

}  // namespace

// Both names of the C runtime's open: with 64-bit file offsets asked for, <stdio.h> calls the
// second.
extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
    return openRegularFile(path, mode);
}

extern "C" FILE* __wrap_fopen64(const char* path, const char* mode) {
    return openRegularFile(path, mode);
}
