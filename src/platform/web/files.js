// The C runtime's files in the browser: the page's folder as the page fetched it, read only.
//
// fopen, fread, fseek, ftell and fclose come down to the four system calls here, over the bytes
// page.js put in ostrelPage.files by path before the program started. A path that is not there
// cannot be opened, as a file missing from a folder; nothing can be written. This takes the place
// of Emscripten's own file system, of which the program would use nothing else.

mergeInto(LibraryManager.library, {
  $ostrelFiles__deps: ['$ostrelText'],
  $ostrelFiles: {
    // Open files by descriptor: their bytes and position. 0 to 2 are the standard streams.
    open: {},
    next: 3,

    // open(2) of a path, read only: the descriptor, or minus the error.
    openPath: function (path, flags) {
      var name = ostrelText.read(path);
      if (name.charAt(0) !== '/') name = '/' + name;
      var bytes = ostrelPage.files[name];
      if ((flags & 3) !== 0) return -{{{ cDefine('EACCES') }}};  // O_WRONLY or O_RDWR
      if (!bytes) return -{{{ cDefine('ENOENT') }}};
      var descriptor = ostrelFiles.next++;
      ostrelFiles.open[descriptor] = {bytes: bytes, position: 0};
      return descriptor;
    },
  },

  // What fopen comes down to: open(2) in Emscripten 3.1.6's C runtime, openat(2) from the
  // current folder in later ones (the program's paths are all absolute).
  __syscall_open__deps: ['$ostrelFiles'],
  __syscall_open: function (path, flags, varargs) {
    return ostrelFiles.openPath(path, flags);
  },
  __syscall_openat__deps: ['$ostrelFiles'],
  __syscall_openat: function (folder, path, flags, varargs) {
    return ostrelFiles.openPath(path, flags);
  },

  fd_read__deps: ['$ostrelFiles'],
  fd_read: function (descriptor, vectors, count, read) {
    var file = ostrelFiles.open[descriptor];
    if (!file) return {{{ cDefine('EBADF') }}};
    var total = 0;
    for (var i = 0; i < count; ++i) {
      var buffer = HEAPU32[(vectors >> 2) + 2 * i], size = HEAPU32[(vectors >> 2) + 2 * i + 1];
      var chunk = file.bytes.subarray(file.position, file.position + size);
      HEAPU8.set(chunk, buffer);
      file.position += chunk.length;
      total += chunk.length;
      if (chunk.length < size) break;
    }
    HEAPU32[read >> 2] = total;
    return 0;
  },

  // The offset comes as its two 32-bit halves, as the WebAssembly passes it. (Later Emscriptens
  // would otherwise join them into one number before the call, and shift the other arguments.)
  fd_seek__deps: ['$ostrelFiles'],
  fd_seek__i53abi: false,
  fd_seek: function (descriptor, offsetLow, offsetHigh, whence, position) {
    var file = ostrelFiles.open[descriptor];
    if (!file) return {{{ cDefine('EBADF') }}};
    var offset = offsetHigh * 0x100000000 + (offsetLow >>> 0);
    var from = whence === 0 ? 0 : whence === 1 ? file.position : whence === 2 ? file.bytes.length : NaN;
    var target = from + offset;
    if (!(target >= 0) || target > 0x7FFFFFFF) return {{{ cDefine('EINVAL') }}};
    file.position = target;
    HEAP32[position >> 2] = target;
    HEAP32[(position >> 2) + 1] = 0;
    return 0;
  },

  fd_close__deps: ['$ostrelFiles'],
  fd_close: function (descriptor) {
    if (!ostrelFiles.open[descriptor]) return {{{ cDefine('EBADF') }}};
    delete ostrelFiles.open[descriptor];
    return 0;
  },
});
