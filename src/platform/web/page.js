// The page around the program: what the device's runtime did before WinMain and after exit.
//
// Before the program starts, the two images are fetched from the page's folder into the program's
// folder, every time anew, so that an image replaced on the server is the one shown; an image that
// cannot be fetched is simply not there, and the program's loader says so as on any platform.
// Until the program runs, the page says it is loading (index.html), and the taps and keys that
// come meanwhile are kept for the toolkit, which handles them when its loop starts, as the device
// keeps them in the program's queue. When the program ends (exit, a fatal error), everything it
// started stops and the page says so, with the exit code. Linked in front of the program's script
// (--pre-js).

var ostrelPage = {
  // The program's folder: the page's URL path up to its last slash, decoded.
  folder: (function () {
    var path = location.pathname.replace(/[^\/]*$/, '');
    try {
      return decodeURIComponent(path);
    } catch (malformed) {
      return path;
    }
  })(),
  images: ['vurn.tga', 'rockchecker.tga'],
  // The program's folder as the C runtime sees it (files.js): bytes by full path.
  files: {},
  started: false,
  ended: false,
  // What to stop when the program ends: the loop, the listeners, the lock, the channel.
  stops: [],

  // The image's bytes, or null when it cannot be had (not on the server, or any failed fetch).
  fetchImage: function (name) {
    return fetch(name, { cache: 'no-cache' })
      .then(function (response) {
        if (!response.ok) throw new Error(response.status + ' ' + response.statusText);
        return response.arrayBuffer();
      })
      .then(function (bytes) {
        return new Uint8Array(bytes);
      }, function (failure) {
        console.warn('ostrel: ' + name + ' could not be fetched (' + failure.message + ')');
        return null;
      });
  },

  // Taps, clicks and keys before the toolkit listens, in order: the pointer events with their
  // point, the keys with their name.
  early: [],
  keep: function (event) {
    if (event.type === 'keydown') {
      ostrelPage.early.push({key: event.key, shiftKey: event.shiftKey});
    } else if (event.button === 0) {
      ostrelPage.early.push({clientX: event.clientX, clientY: event.clientY});
    }
  },
  stopListening: function () {
    window.removeEventListener('pointerdown', ostrelPage.keep, true);
    window.removeEventListener('keydown', ostrelPage.keep, true);
  },

  // The line at the bottom of the page: what the page says, or nothing (null).
  say: function (what) {
    var status = document.getElementById('status');
    if (!status) return;
    status.textContent = what || '';
    status.hidden = !what;
  },

  end: function (code, what) {
    if (ostrelPage.ended) return;
    ostrelPage.ended = true;
    ostrelPage.stops.forEach(function (stop) {
      try {
        stop();
      } catch (failure) {
        console.error(failure);
      }
    });
    ostrelPage.stopListening();
    var said = what || 'Ostrel has ended with exit code ' + code + '.';
    ostrelPage.say(said);
    document.documentElement.dataset.exitCode = String(code);
    console.info('ostrel: ' + said);
  },
};

window.addEventListener('pointerdown', ostrelPage.keep, true);
window.addEventListener('keydown', ostrelPage.keep, true);

// The fetches start at once, while the WebAssembly compiles; the program starts once they are in
// its folder.
ostrelPage.fetched = Promise.all(ostrelPage.images.map(ostrelPage.fetchImage));
Module['preRun'] = [function () {
  addRunDependency('images');
  ostrelPage.fetched.then(function (images) {
    images.forEach(function (bytes, index) {
      if (bytes) ostrelPage.files[ostrelPage.folder + ostrelPage.images[index]] = bytes;
    });
    removeRunDependency('images');
  });
}];
// main is called here, not by the runtime: the runtime would take main's return, when main is
// only asleep in a box or the loop, for the program's end. The program ends through exit alone.
Module['noInitialRun'] = true;
Module['onRuntimeInitialized'] = function () {
  ostrelPage.started = true;
  ostrelPage.say(null);
  try {
    _main(0, 0);
  } catch (ending) {
    if (!(ending instanceof ExitStatus)) throw ending;
  }
};
Module['quit'] = function (code, toThrow) {
  ostrelPage.end(code);
  throw toThrow;
};
// Before the program has started, the only thing that can stop it is its WebAssembly: not on the
// server, or not compiled by this browser.
Module['onAbort'] = function (what) {
  ostrelPage.end(1, ostrelPage.started ? 'Ostrel has stopped on an internal error: ' + what
    : 'Ostrel cannot start: its program, ostrel.wasm, could not be loaded or compiled (' + what + ').');
};
