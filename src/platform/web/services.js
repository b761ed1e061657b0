// The device's OS services in the browser: message boxes, finding the running window of the
// toolkit and bringing it forward, and the page's folder for the module path.
//
// A message box is a modal HTML dialog the program waits on: MessageBoxW sleeps (Asyncify) until
// the box is answered, so the program's code runs on after it exactly as on the device. A window
// of the toolkit is a page holding the Web Lock named after the toolkit's window class, so that
// one running copy per browser profile and origin counts, in any tab or window, and a page that
// has ended or was closed lets go of it. Another start asks the running copy to come forward over
// a BroadcastChannel of the same name.

mergeInto(LibraryManager.library, {
  // The program's narrow strings (UTF-8, NUL-ended) to and from JavaScript, the same with every
  // Emscripten: their own helpers came with the runtime once, and must be asked for by name now.
  $ostrelText: {
    // The string at pointer.
    read: function (pointer) {
      var end = pointer;
      while (HEAPU8[end] !== 0) ++end;
      return new TextDecoder().decode(HEAPU8.subarray(pointer, end));
    },

    // The string into the buffer of size bytes, NUL-ended: the bytes it takes without the NUL,
    // or -1 when it does not fit.
    write: function (text, buffer, size) {
      var bytes = new TextEncoder().encode(text);
      if (bytes.length >= size) return -1;
      HEAPU8.set(bytes, buffer);
      HEAPU8[buffer + bytes.length] = 0;
      return bytes.length;
    },
  },

  $ostrelServices: {
    // Wakes the sleeping program with a result. It runs on from there, and may end through exit
    // before it sleeps again: that end is the program's, not a failure of this call.
    resume: function (wakeUp, result) {
      try {
        wakeUp(result);
      } catch (ending) {
        ostrelPage.exited(ending);
      }
    },

    // A wide string (wchar_t is 32 bits here) as a JavaScript string.
    wide: function (pointer) {
      var text = '';
      for (var at = pointer >> 2; HEAPU32[at] !== 0; ++at) text += String.fromCodePoint(HEAPU32[at]);
      return text;
    },

    // The box: its caption as the title, its text, one OK button. Escape answers it too, as on
    // the device. Also written to the console as the other platforms write to standard error:
    // "caption: text", or the line given.
    showBox: function (caption, text, answered, line) {
      console.error(line || caption + ': ' + text);
      var box = document.createElement('dialog');
      box.className = 'box';
      box.setAttribute('role', 'alertdialog');
      box.setAttribute('aria-labelledby', 'box-caption');
      box.setAttribute('aria-describedby', 'box-text');
      var title = document.createElement('h2');
      title.id = 'box-caption';
      title.textContent = caption;
      var message = document.createElement('p');
      message.id = 'box-text';
      message.textContent = text;
      var form = document.createElement('form');
      form.method = 'dialog';
      var ok = document.createElement('button');
      ok.textContent = 'OK';
      ok.value = 'ok';
      ok.autofocus = true;
      form.appendChild(ok);
      box.append(title, message, form);
      document.body.appendChild(box);
      var close = function () {
        box.remove();
      };
      ostrelPage.stops.push(close);
      box.addEventListener('close', function () {
        box.remove();
        ostrelPage.stops.splice(ostrelPage.stops.indexOf(close), 1);
        if (!ostrelPage.ended) answered();
      });
      box.showModal();
      ok.focus();
    },
  },

  MessageBoxW__deps: ['$ostrelServices'],
  MessageBoxW: function (owner, text, caption, type) {
    var captionText = ostrelServices.wide(caption), boxText = ostrelServices.wide(text);
    return Asyncify.handleSleep(function (wakeUp) {
      ostrelServices.showBox(captionText, boxText, function () {
        ostrelServices.resume(wakeUp, 1);  // IDOK
      });
    });
  },

  // Any page holding the class's lock is a running window of it. A page that finds none takes
  // the lock in the same step and keeps it until it ends, so that a page starting at the same
  // moment finds this one rather than nothing. The handle is opaque; its lowest bit stays clear,
  // since SetForegroundWindow takes that bit as a flag.
  FindWindowW__deps: ['$ostrelServices'],
  FindWindowW: function (className, windowName) {
    var name = ostrelServices.wide(className);
    return Asyncify.handleSleep(function (wakeUp) {
      if (!navigator.locks) {
        ostrelServices.resume(wakeUp, 0);
        return;
      }
      navigator.locks.request(name, {ifAvailable: true}, function (lock) {
        if (!lock) {
          // The page says, when the program has ended, that it runs elsewhere.
          ostrelPage.foundRunning = true;
          ostrelServices.resume(wakeUp, 2);
          return null;
        }
        var release;
        var held = new Promise(function (resolve) {
          release = resolve;
        });
        ostrelPage.stops.push(function () {
          release();
        });
        ostrelServices.resume(wakeUp, 0);
        return held;
      }).catch(function () {
        ostrelServices.resume(wakeUp, 0);
      });
    });
  },

  SetForegroundWindow__deps: ['$ostrelShared'],
  SetForegroundWindow: function (window) {
    if ((window & ~1) === 0 || typeof BroadcastChannel === 'undefined') return 0;
    var channel = new BroadcastChannel(ostrelShared.toolkitClass);
    channel.postMessage({ comeForward: true, withOwned: (window & 1) === 1 });
    channel.close();
    return 1;
  },

  ostrelPageFolder__deps: ['$ostrelText'],
  ostrelPageFolder: function (buffer, size) {
    return ostrelText.write(ostrelPage.folder, buffer, size);
  },
});
