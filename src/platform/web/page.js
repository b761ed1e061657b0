// The page around the program: what the device's runtime did before WinMain and after exit.
//
// Before the program starts, its WebAssembly and the two images are fetched from the page's
// folder, the images into the program's folder, every time anew, so that an image replaced on the
// server is the one shown; an image the server does not have is simply not there, and the
// program's loader says so as on any platform. A file the page cannot fetch at all (the
// connection failed, the server stopped, a page opened from a file) means the program cannot
// start: the page says so, and what to do. Until the program runs, the page says it is loading
// (index.html), and the taps and keys that come meanwhile are kept for the toolkit, which handles
// them when its loop starts, as the device keeps them in the program's queue. When the program
// ends (exit, a fatal error), everything it started stops and the page says so in a web user's
// words, with a button to start again. Once loaded, the page keeps itself for starts without a
// network (service-worker.js). Linked in front of the program's script (--pre-js).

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
  program: 'ostrel.wasm',
  // The program's folder as the C runtime sees it (files.js): bytes by full path.
  files: {},
  started: false,
  ended: false,
  // Set when the program's start found another copy running (services.js).
  foundRunning: false,
  // What to stop when the program ends: the loop, the listeners, the lock, the channel.
  stops: [],

  // Why a file could not be fetched at all, and what to do, in a web user's words.
  unreachable: function (name) {
    if (location.protocol === 'file:') {
      return 'Ostrel cannot start from a file opened in the browser: browsers do not let such a ' +
             'page load ' + name + '. Put its folder on a web server and open it from there ' +
             '(scripts/web.sh serve does so for a build).';
    }
    return 'Ostrel cannot start: ' + name + ' could not be loaded, as the connection to the server ' +
           'failed. Check the connection and try again.';
  },

  // The file's bytes: a promise of a Uint8Array, or of null when the server answers that it does
  // not have it; rejected, with what to say, when the file cannot be fetched at all.
  fetchFile: function (name) {
    return fetch(name, { cache: 'no-cache' }).then(function (response) {
      if (!response.ok) {
        console.warn('ostrel: ' + name + ' is not on the server (' + response.status + ' ' + response.statusText + ')');
        return null;
      }
      return response.arrayBuffer().then(function (bytes) {
        return new Uint8Array(bytes);
      });
    }).catch(function (failure) {
      console.warn('ostrel: ' + name + ' could not be fetched (' + failure.message + ')');
      throw new Error(ostrelPage.unreachable(name));
    });
  },

  // The program's WebAssembly, fetched and compiled by the page rather than by the runtime, so
  // that every way it can fail is said: the runtime's own fetch loses a failed connection.
  instantiate: function (imports, receive) {
    ostrelPage.fetchFile(ostrelPage.program).then(function (bytes) {
      if (!bytes) {
        throw new Error('Ostrel cannot start: its program, ' + ostrelPage.program + ', is not on the server.');
      }
      return WebAssembly.instantiate(bytes, imports).catch(function (refused) {
        throw new Error('Ostrel cannot start: this browser cannot run its program, ' + ostrelPage.program +
                        ' (' + refused + ').');
      });
    }).then(function (compiled) {
      receive(compiled.instance, compiled.module);
    }, function (failure) {
      ostrelPage.cannotStart(failure.message);
    });
    return {};
  },

  // Taps, clicks and keys before the toolkit listens, in order: the pointer events with their
  // point, the keys with their name and modifiers.
  early: [],
  keep: function (event) {
    if (event.type === 'keydown') {
      ostrelPage.early.push({key: event.key, shiftKey: event.shiftKey, ctrlKey: event.ctrlKey,
                             altKey: event.altKey, metaKey: event.metaKey});
    } else if (event.button === 0) {
      ostrelPage.early.push({clientX: event.clientX, clientY: event.clientY});
    }
  },
  stopListening: function () {
    window.removeEventListener('pointerdown', ostrelPage.keep, true);
    window.removeEventListener('keydown', ostrelPage.keep, true);
  },

  // The line at the bottom of the page: what the page says, or nothing (null); with a button
  // that starts the program again when again is true.
  say: function (what, again) {
    var status = document.getElementById('status'), button = document.getElementById('again');
    if (!status) return;
    status.textContent = what || '';
    status.hidden = !what;
    if (button) {
      button.hidden = !what || !again;
      button.onclick = again ? ostrelPage.startAgain : null;
    }
  },

  // A new start of the page. A newer version of the page fetched meanwhile (service-worker.js)
  // takes over first: nothing of this one runs any more.
  startAgain: function () {
    var reload = function () {
      location.reload();
    };
    if (!navigator.serviceWorker) return reload();
    navigator.serviceWorker.getRegistration().then(function (registration) {
      var waiting = registration && registration.waiting;
      if (!waiting) return reload();
      navigator.serviceWorker.addEventListener('controllerchange', reload);
      waiting.postMessage('take over');
      // Should the new version not take over, the old one starts.
      setTimeout(reload, 3000);
    }, reload);
  },

  // What the page says when the program has ended with that code.
  ending: function (code) {
    if (code === 0 && ostrelPage.foundRunning) {
      return 'Ostrel is already open in another tab or window of this browser: go back to it ' +
             'there, or close it and start again here.';
    }
    if (code === 0) return 'Ostrel has ended.';
    return 'Ostrel has stopped after the error it showed.';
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
    var said = what || ostrelPage.ending(code);
    ostrelPage.say(said, true);
    document.documentElement.dataset.exitCode = String(code);
    console.info('ostrel: ' + said + ' (exit code ' + code + ')');
  },

  // A call into the program that came back by an exception: the program's exit, which the
  // runtime throws and which ends the page with its code (not every Emscripten hands it to
  // Module.quit), or a failure, thrown on.
  exited: function (ending) {
    if (!(ending instanceof ExitStatus)) throw ending;
    ostrelPage.end(ending.status);
  },

  // The end before the program has run: a file it needs could not be had.
  cannotStart: function (what) {
    ostrelPage.end(1, what);
  },
};

window.addEventListener('pointerdown', ostrelPage.keep, true);
window.addEventListener('keydown', ostrelPage.keep, true);

// Once the page has loaded, it keeps itself for starts without a network. Browsers offer this
// to pages served in secure contexts only (https, or from this machine's own addresses).
if (navigator.serviceWorker && window.isSecureContext && /^https?:$/.test(location.protocol)) {
  window.addEventListener('load', function () {
    navigator.serviceWorker.register('service-worker.js', {updateViaCache: 'none'}).catch(function (failure) {
      console.warn('ostrel: the page cannot keep itself for starts without a network (' + failure.message + ')');
    });
  });
}

// The fetches start at once, while the WebAssembly compiles; the program starts once they are in
// its folder. An image that cannot be fetched at all ends the page at once.
ostrelPage.fetched = Promise.all(ostrelPage.images.map(ostrelPage.fetchFile));
ostrelPage.fetched.catch(function (failure) {
  ostrelPage.cannotStart(failure.message);
});
Module['instantiateWasm'] = ostrelPage.instantiate;
Module['preRun'] = [function () {
  addRunDependency('images');
  ostrelPage.fetched.then(function (images) {
    images.forEach(function (bytes, index) {
      if (bytes) ostrelPage.files[ostrelPage.folder + ostrelPage.images[index]] = bytes;
    });
    removeRunDependency('images');
  }, function () {});
}];
// main is called here, not by the runtime: the runtime would take main's return, when main is
// only asleep in a box or the loop, for the program's end. The program ends through exit alone.
Module['noInitialRun'] = true;
Module['onRuntimeInitialized'] = function () {
  if (ostrelPage.ended) return;
  ostrelPage.started = true;
  ostrelPage.say(null);
  try {
    _main(0, 0);
  } catch (ending) {
    ostrelPage.exited(ending);
  }
};
// Before the program has started, what else can stop it is its WebAssembly, refused by the
// runtime.
Module['onAbort'] = function (what) {
  ostrelPage.end(1, ostrelPage.started ? 'Ostrel has stopped on an internal error: ' + what
    : 'Ostrel cannot start: this browser cannot run its program, ' + ostrelPage.program + ' (' + what + ').');
};
