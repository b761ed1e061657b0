// The toolkit in the browser: the GLUT calls the program makes, on a canvas that fills the page's
// viewport, the page's screen.
//
// One pass of the loop per animation frame: the input that came since the last pass first, then
// the frame (reshape first when the canvas's size changed, and before the first frame), then
// idle. The loop never waits longer than the browser's next frame. A tap or a left click opens
// the menu at that point, drawn by the page, for touch, mouse and keyboard alike; the chosen
// entry reaches the menu callback in the next pass. The window is also the running copy that
// another start finds (services.js): the page holds the lock of the window class while it runs.
// A fatal error (no WebGL) shows the toolkit's box and ends with 1.

mergeInto(LibraryManager.library, {
  $ostrelToolkit__deps: ['$ostrelGL', '$ostrelServices'],
  $ostrelToolkit: {
    windowClass: 'GLUT|ES',
    programName: 'GLUT|ES',
    displayMode: 0,
    canvas: null,
    callbacks: {display: 0, reshape: 0, special: 0, idle: 0},
    menus: [],
    attached: 0,
    current: 0,
    menu: null,
    width: 0,
    height: 0,
    sizeChanged: true,
    redisplay: false,
    pending: [],
    pointer: {x: 0, y: 0},
    frame: 0,
    listening: null,

    // DOM key names and the GLUT special keys they give: the arrows, and F1 to F4, the device's
    // application buttons.
    specialKeys: {
      F1: 1, F2: 2, F3: 3, F4: 4, ArrowLeft: 100, ArrowUp: 101, ArrowRight: 102, ArrowDown: 103,
    },

    fatal: function (what) {
      var T = ostrelToolkit;
      return Asyncify.handleSleep(function () {
        ostrelServices.showBox(T.windowClass, T.programName + ': ' + what, function () {
          try {
            exit(1);
          } catch (ending) {
            if (!(ending instanceof ExitStatus)) throw ending;
          }
        });
      });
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
        if (T.sizeChanged) {
          T.sizeChanged = false;
          T.redisplay = true;
          if (T.callbacks.reshape) wasmTable.get(T.callbacks.reshape)(T.width, T.height);
        }
        if (T.redisplay) {
          T.redisplay = false;
          wasmTable.get(T.callbacks.display)();
        }
        if (T.callbacks.idle) wasmTable.get(T.callbacks.idle)();
      } catch (failure) {
        if (failure instanceof ExitStatus) return;
        ostrelPage.end(1, 'Ostrel has stopped on an internal error: ' + failure);
        throw failure;
      }
    },

    // Where the pointer is, in the window's pixels, for the special-key callback.
    notePointer: function (event) {
      var T = ostrelToolkit, box = T.canvas.getBoundingClientRect(), scale = window.devicePixelRatio || 1;
      T.pointer.x = Math.round((event.clientX - box.left) * scale);
      T.pointer.y = Math.round((event.clientY - box.top) * scale);
    },

    openMenu: function (x, y) {
      var T = ostrelToolkit, menu = T.menus[T.attached - 1];
      T.closeMenu();
      var list = document.createElement('div');
      list.className = 'menu';
      list.setAttribute('role', 'menu');
      menu.entries.forEach(function (entry) {
        var item = document.createElement('button');
        item.setAttribute('role', 'menuitem');
        item.textContent = entry.label;
        // A click: pressed and released on the entry, so the tap that opened the menu chooses
        // nothing.
        item.addEventListener('click', function () {
          T.closeMenu();
          T.pending.push(function () {
            wasmTable.get(menu.callback)(entry.value);
          });
        });
        list.appendChild(item);
      });
      list.addEventListener('keydown', function (event) {
        var items = Array.prototype.slice.call(list.children), at = items.indexOf(document.activeElement);
        if (event.key === 'Escape') {
          T.closeMenu();
        } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
          var step = event.key === 'ArrowDown' ? 1 : items.length - 1;
          items[(at + step) % items.length].focus();
        } else {
          return;
        }
        event.preventDefault();
        event.stopPropagation();
      });
      // At the tap, moved in where it would reach past the viewport's edge.
      list.style.left = x + 'px';
      list.style.top = y + 'px';
      document.body.appendChild(list);
      var box = list.getBoundingClientRect();
      if (box.right > window.innerWidth) list.style.left = Math.max(0, window.innerWidth - box.width) + 'px';
      if (box.bottom > window.innerHeight) list.style.top = Math.max(0, window.innerHeight - box.height) + 'px';
      T.menu = list;
      list.firstChild.focus();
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
      T.canvas.addEventListener('pointermove', T.notePointer, options);
      T.canvas.addEventListener('contextmenu', function (event) {
        event.preventDefault();
      }, options);
      window.addEventListener('keydown', function (event) {
        var key = T.specialKeys[event.key];
        if (T.menu || key === undefined) return;
        event.preventDefault();
        if (!T.callbacks.special) return;
        var x = T.pointer.x, y = T.pointer.y;
        T.pending.push(function () {
          wasmTable.get(T.callbacks.special)(key, x, y);
        });
      }, options);
      // Another start asks this one to come forward: as far as the browser lets a page, which is
      // to focus its own window.
      if (typeof BroadcastChannel !== 'undefined') {
        var channel = new BroadcastChannel(T.windowClass);
        channel.onmessage = function (message) {
          if (!message.data || !message.data.comeForward) return;
          console.info('ostrel: another start asked this page to come forward');
          window.focus();
          var box = document.querySelector('dialog.box');
          if (box && message.data.withOwned) box.querySelector('button').focus();
          else if (T.menu) T.menu.firstChild.focus();
          else T.canvas.focus();
        };
        ostrelPage.stops.push(function () {
          channel.close();
        });
      }
    },

    // The window class's lock, held until the page ends or closes (already held by this page
    // when its own start looked for the class).
    holdWindowClass: function () {
      if (!navigator.locks) return;
      var release;
      var held = new Promise(function (resolve) {
        release = resolve;
      });
      navigator.locks.request(ostrelToolkit.windowClass, {ifAvailable: true}, function (lock) {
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
      T.listening.abort();
      T.closeMenu();
      var lose = ostrelGL.gl && ostrelGL.gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
    },
  },

  glutInit__deps: ['$ostrelToolkit'],
  glutInit: function (argc, argv) {
    // Nothing on the command line is the toolkit's: only the program's name is kept.
    if (HEAP32[argc >> 2] > 0) ostrelToolkit.programName = UTF8ToString(HEAP32[argv >> 2]);
  },

  glutInitDisplayMode__deps: ['$ostrelToolkit'],
  glutInitDisplayMode: function (mode) {
    ostrelToolkit.displayMode = mode;
  },

  glutCreateWindow__deps: ['$ostrelToolkit'],
  glutCreateWindow: function (title) {
    var T = ostrelToolkit;
    document.title = UTF8ToString(title);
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
    if (!gl) return T.fatal('this browser offers no WebGL');
    ostrelGL.attach(gl);
    T.listening = new AbortController();
    ostrelPage.stops.push(T.stop);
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
    if (T.menus.length) T.menus[T.menus.length - 1].entries.push({label: UTF8ToString(label), value: value});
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
