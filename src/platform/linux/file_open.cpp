// fopen as the device's C runtime offers it: it opens files, and nothing else.
//
// The device's file system holds only files and folders. Here a name may also stand for a FIFO,
// whose open waits for a writer, or for a socket, a device or a directory, none of which reads as
// a file. The program links with --wrap=fopen, so its calls land here. The name is first looked
// up without opening what it names (O_PATH: no FIFO is joined, no device driver is called), the
// descriptor says what it is, and only a regular file is then opened, through that descriptor
// itself (/proc/self/fd), so that nothing can be put in its place between the look and the open.
// Anything else fails at once, as a name that cannot be opened.
//
// The mode is the C runtime's own to read: the file is opened by glibc's fopen, through the
// descriptor's name, so every letter it knows ("e", "m", "c", ",ccs=" and the rest) means what
// it always does. Where /proc is not mounted (a chroot, a sandbox), the file is opened by its name
// in a way that cannot wait (O_NONBLOCK, no controlling terminal), checked to be the very file
// that was looked at before anything is read from it, and handed to fdopen, which knows all but
// ",ccs=".
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

// The C runtime's own open, the one for files of any size: where long is 32 bits, plain fopen
// opens without O_LARGEFILE, and the kernel refuses that for a file past 2 GiB.
extern "C" FILE* __real_fopen64(const char* path, const char* mode);

namespace {

// What the lookup needs of a C mode string: whether it may create the file ("w" or "a") and
// whether the file must not exist yet ("x"); false for a mode glibc refuses. glibc reads the
// letters after the first up to the seventh character, ignoring those it does not know.
bool readMode(const char* mode, bool* creates, bool* exclusive) {
    if (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a') return false;
    *creates = mode[0] != 'r';
    *exclusive = false;
    for (int i = 1; i < 7 && mode[i] != '\0'; ++i) {
        if (mode[i] == 'x') *exclusive = true;
    }
    return true;
}

// The mode with "x" added after its first letter: the file this open creates is a new one.
std::string exclusiveMode(const char* mode) {
    std::string exclusive(mode);
    exclusive.insert(1, 1, 'x');
    return exclusive;
}

// The flags for open that the mode asks for, from its access letter and "+" and "e".
int openFlags(const char* mode) {
    bool update = false, closeOnExec = false;
    for (int i = 1; i < 7 && mode[i] != '\0'; ++i) {
        if (mode[i] == '+') update = true;
        if (mode[i] == 'e') closeOnExec = true;
    }
    int flags = mode[0] == 'r' ? O_RDONLY : O_WRONLY;
    if (update) flags = O_RDWR;
    if (mode[0] == 'w') flags |= O_TRUNC;
    if (mode[0] == 'a') flags |= O_APPEND;
    if (closeOnExec) flags |= O_CLOEXEC;
    return flags;
}

// Without /proc: the regular file the name stood for when it was looked at, opened by its name.
// The open cannot wait and reaches no terminal; what it opened is checked to be that very file
// before anything is read from it or written to it, and only then is it truncated.
FILE* openByName(const char* path, const char* mode, const struct stat& looked) {
    if (strstr(mode, ",ccs=") != NULL) {
        errno = EINVAL;  // a converting stream is fopen's alone to make
        return NULL;
    }
    const int flags = openFlags(mode);
    const int descriptor = open(path, (flags & ~O_TRUNC) | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) return NULL;
    struct stat opened;
    int refusal = 0;
    if (fstat(descriptor, &opened) != 0) {
        refusal = errno;
    } else if (opened.st_dev != looked.st_dev || opened.st_ino != looked.st_ino ||
               !S_ISREG(opened.st_mode)) {
        refusal = ENXIO;  // something else was put there meanwhile
    } else if (fcntl(descriptor, F_SETFL, flags & O_APPEND) != 0 ||
               ((flags & O_TRUNC) != 0 && ftruncate(descriptor, 0) != 0)) {
        refusal = errno;
    }
    FILE* stream = refusal == 0 ? fdopen(descriptor, mode) : NULL;
    if (stream == NULL) {
        if (refusal == 0) refusal = errno;
        close(descriptor);
        errno = refusal;
    }
    return stream;
}

FILE* openRegularFile(const char* path, const char* mode) {
    bool creates = false, exclusive = false;
    if (path == NULL || mode == NULL || !readMode(mode, &creates, &exclusive)) {
        errno = EINVAL;
        return NULL;
    }
    const int name = open(path, O_PATH | O_CLOEXEC);
    if (name < 0) {
        // Nothing there yet: what this call creates is a regular file, and "x" makes sure it is
        // this call that creates it.
        if (errno != ENOENT || !creates) return NULL;
        return __real_fopen64(path, exclusiveMode(mode).c_str());
    }
    struct stat status;
    int refusal = 0;
    if (fstat(name, &status) != 0) {
        refusal = errno;
    } else if (S_ISDIR(status.st_mode)) {
        refusal = EISDIR;
    } else if (!S_ISREG(status.st_mode)) {
        refusal = ENXIO;
    } else if (exclusive) {
        refusal = EEXIST;
    }
    FILE* stream = NULL;
    if (refusal == 0) {
        char same[32];
        snprintf(same, sizeof same, "/proc/self/fd/%d", name);
        struct stat link;
        stream = lstat(same, &link) == 0 ? __real_fopen64(same, mode) : openByName(path, mode, status);
        if (stream == NULL) refusal = errno;
    }
    close(name);
    errno = refusal;
    return stream;
}

}  // namespace

// Both names of the C runtime's open: with 64-bit file offsets asked for, <stdio.h> calls the
// second. Either gives a stream that reads past 2 GiB.
extern "C" FILE* __wrap_fopen(const char* path, const char* mode) {
    return openRegularFile(path, mode);
}

extern "C" FILE* __wrap_fopen64(const char* path, const char* mode) {
    return openRegularFile(path, mode);
}
