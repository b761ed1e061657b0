// The toolkit in the browser: the GLUT calls the program makes, on a canvas that fills the page's
// viewport, the page's screen.
//
// One pass of the loop per animation frame: the input that came since the last pass first, then
// the frame (reshape first when the canvas's size changed, and before the first frame), then
// idle. The loop never waits longer than the browser's next frame. A tap or a left click opens
// the menu at that point, drawn by the page, for touch, mouse and keyboard alike, and so do the
// keys that open a menu on the web (Enter, Space, the context-menu key, Shift+F10), at the
// pointer's last place; the chosen entry reaches the menu callback in the next pass. The window
// is also the running copy that another start finds (services.js): the page holds the lock of
// the window class while it runs.
// Taps and keys that came while the page was loading (page.js) are handled in the loop's first
// pass, in the order they came. When the browser takes the WebGL context away, the loop runs on
// without drawing and the page says it waits; once the context is given back, the ES layer makes
// anew what it had and the next frame is drawn. A fatal error (no WebGL, a context that is not
// given back, an image larger than any texture) shows the toolkit's box, titled as the window and
// worded for the page's user (the console has it with the program's name), and ends with 1.

mergeInto(LibraryManager.library, {
  $ostrelToolkit__deps: ['$ostrelGL', '$ostrelServices', '$ostrelShared', '$ostrelText', 'exit'],
  $ostrelToolkit: {
    programName: null,  // the toolkit's own name (its class) until glutInit has the program's
    displayMode: 0,
    canvas: null,
    callbacks: {display: 0, reshape: 0, special: 0, idle: 0},
    menus: [],
    attached: 0,
    current: 0,
    menu: null,
    menuChoices: null,
    menuAt: 0,
    width: 0,
    height: 0,
    sizeChanged: true,
    redisplay: false,
    pending: [],
    pointer: {x: 0, y: 0},
    // The same place in the page's CSS pixels, where a menu opened from the keys goes; null until
    // the pointer has been seen.
    pointerInPage: null,
    frame: 0,
    listening: null,

    // From a call of the program, which sleeps in it for good. what: the toolkit's own words;
    // said: what the box tells the user, when it differs.
    fatal: function (what, said) {
      return Asyncify.handleSleep(function () {
        ostrelToolkit.showFatal(what, said);
      });
    },

    // The box, and the end with 1 once it is answered. Nothing runs meanwhile.
    showFatal: function (what, said) {
      var T = ostrelToolkit;
      cancelAnimationFrame(T.frame);
      T.frame = 0;
      T.closeMenu();
      var name = T.programName !== null ? T.programName : ostrelShared.toolkitClass;
      ostrelServices.showBox(document.title || 'Ostrel', said || what, function () {
        try {
          _exit(1);
        } catch (ending) {
          ostrelPage.exited(ending);
        }
      }, ostrelShared.toolkitClass + ': ' + name + ': ' + what);
    },

    // How long a lost context may stay away while the page is in view: a phone's browser gives
    // it back within a second or two, once the page is shown again; one it keeps refused is not
    // coming back.
    restoreWait: 5000,
    lost: false,
    restoreTimer: 0,

    // While the context is lost and the page is in view, the time it has left to come back.
    awaitRestore: function () {
      var T = ostrelToolkit;
      clearTimeout(T.restoreTimer);
      T.restoreTimer = 0;
      if (!T.lost || document.visibilityState === 'hidden') return;
      T.restoreTimer = setTimeout(function () {
        T.restoreTimer = 0;
        ostrelPage.say(null);
        T.showFatal('the browser took the WebGL context away and has not given it back',
                    'The browser has taken away what Ostrel draws with and has not given it back. ' +
                    'Ostrel has to stop; starting it again may help.');
      }, T.restoreWait);
    },

    // The canvas's size in device pixels.
    measure: function () {
      var T = ostrelToolkit, box = T.canvas.getBoundingClientRect(), scale = window.devicePixelRatio || 1;
      var width = Math.max(1, Math.round(box.width * scale)), height = Math.max(1, Math.round(box.height * scale));
      if (width !== T.width || height !== T.height) {
        T.width = T.canvas.width = width;
        T.height = T.canvas.height = height;
        T.sizeChanged = true;
      }
    },

    pass: function () {
      var T = ostrelToolkit;
      T.frame = requestAnimationFrame(T.pass);
      try {
        var pending = T.pending;
        T.pending = [];
        pending.forEach(function (event) {
          event();
        });
        T.measure();
        // Without a context nothing can be drawn: the frame waits until it is given back.
        if (T.lost) {
          if (T.callbacks.idle) {{{ makeDynCall('v', 'T.callbacks.idle') }}}();
          return;
        }
        if (T.sizeChanged) {
          T.sizeChanged = false;
          T.redisplay = true;
          if (T.callbacks.reshape) {{{ makeDynCall('vii', 'T.callbacks.reshape') }}}(T.width, T.height);
        }
        if (T.redisplay) {
          T.redisplay = false;
          {{{ makeDynCall('v', 'T.callbacks.display') }}}();
        }
        if (T.callbacks.idle) {{{ makeDynCall('v', 'T.callbacks.idle') }}}();
      } catch (failure) {
        if (failure instanceof ExitStatus) {
          ostrelPage.exited(failure);
          return;
        }
        ostrelPage.end(1, 'Ostrel has stopped on an internal error: ' + failure);
        throw failure;
      }
    },

    // Where the pointer is, in the window's pixels, for the special-key callback.
    notePointer: function (event) {
      var T = ostrelToolkit, box = T.canvas.getBoundingClientRect(), scale = window.devicePixelRatio || 1;
      T.pointer.x = Math.round((event.clientX - box.left) * scale);
      T.pointer.y = Math.round((event.clientY - box.top) * scale);
      T.pointerInPage = {x: event.clientX, y: event.clientY};
    },

    openMenu: function (x, y) {
      var T = ostrelToolkit, menu = T.menus[T.attached - 1];
      T.closeMenu();
      var list = document.createElement('div');
      list.className = 'menu';
      list.setAttribute('role', 'menu');
      menu.entries.forEach(function (entry, index) {
        var item = document.createElement('button');
        item.setAttribute('role', 'menuitem');
        item.textContent = entry.label;
        item.addEventListener('focus', function () {
          T.menuAt = index;
        });
        // A click: pressed and released on the entry, so the tap that opened the menu chooses
        // nothing.
        item.addEventListener('click', function () {
          T.choose(index);
        });
        list.appendChild(item);
      });
      // At the tap, moved in where it would reach past the viewport's edge.
      list.style.left = x + 'px';
      list.style.top = y + 'px';
      document.body.appendChild(list);
      var box = list.getBoundingClientRect();
      if (box.right > window.innerWidth) list.style.left = Math.max(0, window.innerWidth - box.width) + 'px';
      if (box.bottom > window.innerHeight) list.style.top = Math.max(0, window.innerHeight - box.height) + 'px';
      T.menu = list;
      T.menuChoices = menu;
      T.menuAt = 0;
      list.firstChild.focus();
    },

    // The entry at index of the open menu: the menu closes, and the callback has the entry's
    // value in the next pass.
    choose: function (index) {
      var T = ostrelToolkit, menu = T.menuChoices, entry = menu.entries[index];
      T.closeMenu();
      T.pending.push(function () {
        {{{ makeDynCall('vi', 'menu.callback') }}}(entry.value);
      });
    },

    // A key while the menu is open, wherever the focus has gone meanwhile (Tab, another window):
    // the menu has the keys until it closes, as the device's pop-up menu has. Escape closes it,
    // the arrows and Tab move through its entries, Enter and Space choose the entry last moved to.
    // The program's keys do nothing; every other key is the browser's.
    menuKey: function (event) {
      var T = ostrelToolkit, items = T.menu.children, count = items.length;
      if (event.key === 'Escape') {
        T.closeMenu();
      } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp' || event.key === 'Tab') {
        var back = event.key === 'ArrowUp' || (event.key === 'Tab' && event.shiftKey);
        // From outside the menu the first move comes back to the entry it left.
        var inside = T.menu.contains(document.activeElement);
        items[inside ? (T.menuAt + (back ? count - 1 : 1)) % count : T.menuAt].focus();
      } else if (event.key === 'Enter' || event.key === ' ') {
        T.choose(T.menuAt);
      } else if (!ostrelToolkit.takesFromTheBrowser(event.key)) {
        return;
      }
      event.preventDefault();
      event.stopPropagation();
    },

    // The special keys the page keeps from the browser: the device's own (the arrows, and F1 to
    // F4, its application buttons). The others reach the program and the browser alike, so that
    // F5 still reloads the page and F11 still makes it full screen.
    takesFromTheBrowser: function (name) {
      var key = ostrelShared.specialKeys[name];
      return key !== undefined && (key <= 4 || (key >= 100 && key <= 103));
    },

    closeMenu: function () {
      var T = ostrelToolkit;
      if (!T.menu) return;
      T.menu.remove();
      T.menu = null;
      T.canvas.focus();
    },

    listen: function () {
      var T = ostrelToolkit, options = {signal: T.listening.signal};
      // A press outside the open menu dismisses it and reaches nothing else.
      window.addEventListener('pointerdown', function (event) {
        if (T.menu && !T.menu.contains(event.target)) {
          T.closeMenu();
          event.preventDefault();
          event.stopPropagation();
        }
      }, {signal: T.listening.signal, capture: true});
      T.canvas.addEventListener('pointerdown', function (event) {
        T.notePointer(event);
        if (event.button !== 0 || !T.attached) return;
        event.preventDefault();
        T.openMenu(event.clientX, event.clientY);
      }, options);
      T.canvas.addEventListener('webglcontextlost', function (event) {
        // Asks the browser for the context back; without this it never restores it.
        event.preventDefault();
        console.warn('ostrel: the browser took the WebGL context away');
        T.lost = true;
        ostrelPage.say('The browser has taken the picture away; waiting for it to come back.');
        T.awaitRestore();
      }, options);
      T.canvas.addEventListener('webglcontextrestored', function () {
        console.info('ostrel: the browser gave the WebGL context back');
        T.lost = false;
        T.awaitRestore();
        ostrelPage.say(null);
        ostrelGL.restore();
        T.redisplay = true;
      }, options);
      document.addEventListener('visibilitychange', T.awaitRestore, options);
      T.canvas.addEventListener('pointermove', T.notePointer, options);
      T.canvas.addEventListener('contextmenu', function (event) {
        event.preventDefault();
      }, options);
      // Keys are heard at the window, before any element: the open menu has them first.
      window.addEventListener('keydown', T.keyDown, {signal: T.listening.signal, capture: true});
      // Another start asks this one to come forward: as far as the browser lets a page, which is
      // to focus its own window.
      if (typeof BroadcastChannel !== 'undefined') {
        var channel = new BroadcastChannel(ostrelShared.toolkitClass);
        channel.onmessage = function (message) {
          if (!message.data || !message.data.comeForward) return;
          console.info('ostrel: another start asked this page to come forward');
          window.focus();
          var box = document.querySelector('dialog.box');
          if (box && message.data.withOwned) box.querySelector('button').focus();
          else if (T.menu) T.menu.children[T.menuAt].focus();
          else T.canvas.focus();
        };
        ostrelPage.stops.push(function () {
          channel.close();
        });
      }
    },

    // Whether the key opens the menu, as a web page's menus open from the keys: Enter or Space on
    // the screen, the context-menu key, Shift+F10. Not while a box has the keys, nor on the
    // page's own buttons.
    opensMenu: function (event) {
      var T = ostrelToolkit;
      if (!T.attached || document.querySelector('dialog.box[open]')) return false;
      var target = event.target;
      if (target && target !== T.canvas && target !== document.body && target !== document.documentElement &&
          target !== window && target !== document) {
        return false;
      }
      return event.key === 'Enter' || event.key === ' ' || event.key === 'ContextMenu' ||
             (event.key === 'F10' && event.shiftKey);
    },

    // The menu opened from the keys: where the pointer was last, or in the middle of the screen.
    openMenuFromKeys: function () {
      var T = ostrelToolkit, at = T.pointerInPage;
      if (!at) {
        var box = T.canvas.getBoundingClientRect();
        at = {x: box.left + box.width / 2, y: box.top + box.height / 2};
      }
      T.openMenu(at.x, at.y);
    },

    // A key: the open menu's, one that opens the menu, or a special key for the program's next
    // pass. With Ctrl, Alt or Meta held it is the browser's (a shortcut: back, reload, a tab),
    // never the menu's nor the program's.
    keyDown: function (event) {
      var T = ostrelToolkit;
      if (event.ctrlKey || event.altKey || event.metaKey) return;
      if (T.menu) {
        T.menuKey(event);
        return;
      }
      if (T.opensMenu(event)) {
        event.preventDefault();
        T.openMenuFromKeys();
        return;
      }
      var key = ostrelShared.specialKeys[event.key];
      if (key === undefined) return;
      if (T.takesFromTheBrowser(event.key)) event.preventDefault();
      if (!T.callbacks.special) return;
      var x = T.pointer.x, y = T.pointer.y;
      T.pending.push(function () {
        {{{ makeDynCall('viii', 'T.callbacks.special') }}}(key, x, y);
      });
    },

    // What came while the page loaded, as it would have been heard: a press on the screen opens
    // the menu there, or closes the one open; a key is a key.
    replay: function (early) {
      var T = ostrelToolkit, quiet = function () {};
      early.forEach(function (input) {
        if (input.key !== undefined) {
          T.keyDown({key: input.key, shiftKey: input.shiftKey, ctrlKey: input.ctrlKey, altKey: input.altKey,
                     metaKey: input.metaKey, target: null, preventDefault: quiet, stopPropagation: quiet});
        } else if (T.menu) {
          T.closeMenu();
        } else {
          T.notePointer(input);
          if (T.attached) T.openMenu(input.clientX, input.clientY);
        }
      });
    },

    // The window class's lock, held until the page ends or closes (already held by this page
    // when its own start looked for the class).
    holdWindowClass: function () {
      if (!navigator.locks) return;
      var release;
      var held = new Promise(function (resolve) {
        release = resolve;
      });
      navigator.locks.request(ostrelShared.toolkitClass, {ifAvailable: true}, function (lock) {
        return lock ? held : null;
      });
      ostrelPage.stops.push(function () {
        release();
      });
    },

    stop: function () {
      var T = ostrelToolkit;
      cancelAnimationFrame(T.frame);
      T.frame = 0;
      clearTimeout(T.restoreTimer);
      T.listening.abort();
      T.closeMenu();
      var lose = ostrelGL.gl && ostrelGL.gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    },
  },

  glutInit__deps: ['$ostrelToolkit'],
  glutInit: function (argc, argv) {
    // Nothing on the command line is the toolkit's: only the program's name is kept.
    if (HEAP32[argc >> 2] > 0) ostrelToolkit.programName = ostrelText.read(HEAP32[argv >> 2]);
  },

  glutInitDisplayMode__deps: ['$ostrelToolkit'],
  glutInitDisplayMode: function (mode) {
    ostrelToolkit.displayMode = mode;
  },

  glutCreateWindow__deps: ['$ostrelToolkit'],
  glutCreateWindow: function (title) {
    var T = ostrelToolkit;
    document.title = ostrelText.read(title);
    T.canvas = document.getElementById('screen');
    var gl = null;
    try {
      gl = T.canvas.getContext('webgl', {
        alpha: false,
        depth: (T.displayMode & 16) !== 0,
        stencil: false,
        antialias: false,
        preserveDrawingBuffer: (T.displayMode & 2) === 0,
      });
    } catch (refused) {
      gl = null;
    }
    if (!gl) {
      return T.fatal('this browser offers no WebGL',
                     'Ostrel cannot draw in this browser: it offers no WebGL, or has it turned off.');
    }
    ostrelGL.fatal = T.fatal;
    ostrelGL.attach(gl);
    T.listening = new AbortController();
    ostrelPage.stops.push(T.stop);
    ostrelPage.stopListening();
    T.listen();
    T.holdWindowClass();
    T.canvas.focus();
    T.measure();
    T.current = 1;
    return 1;
  },

  glutDisplayFunc__deps: ['$ostrelToolkit'],
  glutDisplayFunc: function (callback) {
    ostrelToolkit.callbacks.display = callback;
    ostrelToolkit.redisplay = true;
  },

  glutReshapeFunc__deps: ['$ostrelToolkit'],
  glutReshapeFunc: function (callback) {
    ostrelToolkit.callbacks.reshape = callback;
  },

  glutSpecialFunc__deps: ['$ostrelToolkit'],
  glutSpecialFunc: function (callback) {
    ostrelToolkit.callbacks.special = callback;
  },

  glutIdleFunc__deps: ['$ostrelToolkit'],
  glutIdleFunc: function (callback) {
    ostrelToolkit.callbacks.idle = callback;
  },

  glutCreateMenu__deps: ['$ostrelToolkit'],
  glutCreateMenu: function (callback) {
    ostrelToolkit.menus.push({callback: callback, entries: []});
    return ostrelToolkit.menus.length;
  },

  glutAddMenuEntry__deps: ['$ostrelToolkit'],
  glutAddMenuEntry: function (label, value) {
    var T = ostrelToolkit;
    if (T.menus.length) T.menus[T.menus.length - 1].entries.push({label: ostrelText.read(label), value: value});
  },

  glutAttachMenu__deps: ['$ostrelToolkit'],
  glutAttachMenu: function (button) {
    if (button === 0) ostrelToolkit.attached = ostrelToolkit.menus.length;
  },

  // Never returns: the program's stack is put to sleep for good, and the loop runs from the
  // browser's animation frames until exit.
  glutMainLoop__deps: ['$ostrelToolkit'],
  glutMainLoop: function () {
    var T = ostrelToolkit;
    if (!T.current) return T.fatal('glutMainLoop called with no window');
    if (!T.callbacks.display) return T.fatal('no display callback registered for window 1');
    return Asyncify.handleSleep(function () {
      T.replay(ostrelPage.early.splice(0));
      T.frame = requestAnimationFrame(T.pass);
    });
  },

  glutSwapBuffers__deps: ['$ostrelGL'],
  glutSwapBuffers: function () {
    // The browser presents the frame when this animation frame's work is done.
    ostrelGL.gl.flush();
  },

  glutPostRedisplay__deps: ['$ostrelToolkit'],
  glutPostRedisplay: function () {
    ostrelToolkit.redisplay = true;
  },
});
