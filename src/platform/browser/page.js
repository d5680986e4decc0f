// The page's half of the browser backend, put before the machine's code (its
// --pre-js): the canvas and its size, touch and pen, the map of buttons for
// keyboards and screen readers, the live region, the sound, the trace and the
// farewell. The backend's EM_JS functions call quaffomatPage; it calls back
// only the two input functions the backend exports (_quaffomat_pointer and
// _quaffomat_tap).

// The page's settings (config.js, beside index.html) stand where the
// environment stands for the program on a desktop: the machine reads and
// checks them as it reads and checks its environment.
Module['preRun'] = [function () {
  var settings = window.quaffomatSettings;
  if (typeof settings != 'object' || settings === null) return;
  Object.keys(settings).forEach(function (name) {
    if (/^QUAFFOMAT_/.test(name)) ENV[name] = String(settings[name]);
  });
}];
// What the machine prints on the text screen is its farewell.
Module['print'] = function (text) {
  console.log(text);
  quaffomatPage.farewell(text);
};
// What it writes on stderr is a problem the page shows in one line.
Module['printErr'] = function (text) {
  console.warn(text);
  quaffomatPage.problem(text);
};

// The machine's code, compiled as it streams in. A browser may refuse to
// fetch it for a page opened from a file (Chromium does): the page then says
// so rather than staying dark.
Module['instantiateWasm'] = function (imports, receive) {
  var url = locateFile('quaffomat.wasm');
  var compile = function (response) {
    var whole = function () {
      return response.arrayBuffer().then(function (bytes) {
        return WebAssembly.instantiate(bytes, imports);
      });
    };
    if (!WebAssembly.instantiateStreaming) return whole();
    // Served as something other than application/wasm, it is compiled whole.
    var copy = response.clone();
    return WebAssembly.instantiateStreaming(response, imports).catch(function () {
      response = copy;
      return whole();
    });
  };
  fetch(url, {credentials: 'same-origin'})
      .then(function (response) {
        if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
        return compile(response);
      })
      .then(function (result) { receive(result.instance); }, function (e) {
        quaffomatPage.problem(
            'The machine could not be loaded (' + e + ')' +
            (location.protocol == 'file:' ? ': this browser does not load it from a file. Serve ' +
                                                'the folder with any static file server.'
                                          : '.'));
      });
  return {};
};

var quaffomatPage = {
  width: 640,
  height: 480,
  canvas: null,
  context: null,
  image: null,
  controls: [],  // the map's buttons, in the machine's button order
  keys: [],      // the keys that work buttons, for the help line
  listeners: [],
  audio: null,   // made on the first press or key
  hz: 0,         // the tone the machine has on now
  sleeping: null,  // ends the machine's wakeable sleep

  // Finds the page's canvas and takes the page's input. Returns -1 when the
  // page has no canvas #screen, else 1 when the address asks for the trace
  // (?trace) and 0 when not.
  open: function () {
    var canvas = document.getElementById('screen');
    if (!canvas || !canvas.getContext) return -1;
    var page = this;
    this.canvas = canvas;
    this.context = canvas.getContext('2d', {alpha: false});
    this.fit();
    this.listen(window, 'resize', function () { page.fit(); });
    // Touch and pen work the machine as the mouse does, through the same
    // press and release; the mouse itself comes through the backend's own
    // mouse callbacks. Stopping the pointer's default keeps the browser from
    // making mouse events of it too.
    var pointer = function (what) {
      return function (e) {
        // Working the picture itself takes the focus from the map, so that
        // Enter is the machine's again.
        if (what == 1 && page.controls.indexOf(document.activeElement) >= 0)
          document.activeElement.blur();
        if (e.pointerType == 'mouse' || !e.isPrimary) return;
        if (what == 1) e.preventDefault();
        var p = page.point(e.clientX, e.clientY);
        _quaffomat_pointer(what, p >> 16, p & 0xffff);
      };
    };
    this.listen(canvas, 'pointerdown', pointer(1));
    this.listen(window, 'pointermove', pointer(0));
    this.listen(window, 'pointerup', pointer(2));
    this.listen(window, 'pointercancel', pointer(2));
    this.listen(canvas, 'contextmenu', function (e) { e.preventDefault(); });
    // A browser lets a page sound only after a gesture: the first press or
    // key wakes the sound.
    ['pointerdown', 'pointerup', 'keydown', 'touchend'].forEach(function (type) {
      page.listen(window, type, function () { page.wake(); }, true);
    });
    // A hidden page's timers slow down, and a tone would last until the next
    // one: a hidden page is silent.
    this.listen(document, 'visibilitychange', function () { page.tone(page.hz, -1); });
    var tracing = new URLSearchParams(location.search).has('trace');
    if (tracing) window.quaffomatTrace = [];
    return tracing ? 1 : 0;
  },

  listen: function (target, type, fn, capture) {
    target.addEventListener(type, fn, !!capture);
    this.listeners.push([target, type, fn, !!capture]);
  },

  // The canvas at the largest whole multiple of its pixels (in the screen's
  // own pixels, at least one CSS pixel each) at which the page does not
  // scroll, with the lines below it laid out as wide as the canvas; on a page
  // too small for that, the largest size at which it does not scroll, in the
  // same shape.
  fit: function () {
    var canvas = this.canvas, width = this.width, height = this.height;
    var root = document.documentElement;
    var below = ['help', 'problem'].map(function (id) { return document.getElementById(id); })
                    .filter(function (e) { return e && !e.hidden; });
    var ratio = window.devicePixelRatio || 1;
    var roomw = root.clientWidth - 16;  // the body's padding
    // Lays the page out with the canvas cssw CSS pixels wide; true when
    // nothing scrolls.
    var fits = function (cssw) {
      canvas.style.width = cssw + 'px';
      canvas.style.height = cssw * height / width + 'px';
      below.forEach(function (e) {
        e.style.maxWidth = Math.max(cssw, Math.min(320, roomw)) + 'px';
      });
      return root.scrollHeight <= root.clientHeight && root.scrollWidth <= root.clientWidth;
    };
    for (var whole = Math.floor(roomw * ratio / width); whole >= ratio; whole--) {
      if (fits(width * whole / ratio)) return;
    }
    // Smaller than its own size: the canvas gives up what overflows, the
    // lines below wrap again at its new width, and so on until nothing
    // scrolls. Widths are whole multiples of 4 CSS pixels, so heights are
    // whole too.
    var w = Math.floor(Math.min(width, roomw) / 4) * 4;
    for (var tries = 0; tries < 40 && w > 64 && !fits(w); tries++) {
      var overw = root.scrollWidth - root.clientWidth;
      var overh = root.scrollHeight - root.clientHeight;
      w = Math.floor(Math.min(w - 4, w - overw, w - overh * width / height) / 4) * 4;
    }
    if (w <= 64) fits(64);
  },

  // The screen pixel under a point of the page, as x * 65536 + y; off the
  // canvas, the nearest pixel on its edge.
  point: function (clientx, clienty) {
    var r = this.canvas.getBoundingClientRect();
    var x = Math.floor((clientx - r.left) * this.width / r.width);
    var y = Math.floor((clienty - r.top) * this.height / r.height);
    x = Math.min(Math.max(x, 0), this.width - 1);
    y = Math.min(Math.max(y, 0), this.height - 1);
    return x * 65536 + y;
  },

  // Puts the rectangle x, y, width x height of the picture, 640 x 480 RGBA at
  // rgba in the machine's memory.
  put: function (rgba, x, y, width, height) {
    if (!this.image || this.image.data.buffer !== HEAPU8.buffer)
      this.image = new ImageData(
          new Uint8ClampedArray(HEAPU8.buffer, rgba, this.width * this.height * 4), this.width,
          this.height);
    this.context.putImageData(this.image, 0, 0, x, y, width, height);
  },

  cursor: function (visible) { this.canvas.style.cursor = visible ? '' : 'none'; },

  // The local time of day in milliseconds, counted as if local time were UTC.
  localms: function () {
    var d = new Date();
    return d.getTime() - d.getTimezoneOffset() * 60000;
  },

  // One invisible, focusable button over a button's face, named by its label
  // and acting through the same press and release as a click on it.
  addcontrol: function (spot, label, x1, y1, x2, y2, keys) {
    var b = document.createElement('button');
    b.type = 'button';
    b.className = 'control';
    b.textContent = label;
    if (keys) b.setAttribute('aria-keyshortcuts', keys);
    b.style.left = 100 * x1 / this.width + '%';
    b.style.top = 100 * y1 / this.height + '%';
    b.style.width = 100 * (x2 - x1 + 1) / this.width + '%';
    b.style.height = 100 * (y2 - y1 + 1) / this.height + '%';
    b.addEventListener('click', function () { _quaffomat_tap(spot); });
    this.controls.push(b);
  },

  addkey: function (name, label, other) { this.keys.push({name: name, label: label, other: other}); },

  // The map goes over the canvas and the keys into the help line.
  showcontrols: function () {
    var map = document.getElementById('buttons');
    if (map) this.controls.forEach(function (b) { map.appendChild(b); });
    var help = document.getElementById('keys');
    if (!help) return;
    var same = [], other = [], digits = [];
    this.keys.forEach(function (k) {
      if (/^[0-9]$/.test(k.name) && k.name == k.label) digits.push(k.name);
      else if (k.name == k.label) same.push(k.name);
      else other.push(k.name + ': ' + k.label + (k.other ? ' or ' + k.other : ''));
    });
    if (digits.length) same.unshift(digits[0] + '\u2013' + digits[digits.length - 1]);
    help.textContent = 'Keys \u2014 ' + (same.length ? same.join(', ') + ': the same buttons; ' : '') +
                       other.join('; ') + '.';
    this.fit();
  },

  // True while a control of the page has the focus: Enter is then its own.
  controlfocused: function () {
    var e = document.activeElement;
    return !!e && e.tagName == 'BUTTON';
  },

  // The live region: the text of each message once it is fully shown, added
  // as a node of its own, so that a message shown twice is heard twice and
  // none is taken away before a screen reader has seen it; the last few stay.
  say: function (text) {
    var spoken = document.getElementById('spoken');
    if (!spoken) return;
    var p = document.createElement('p');
    p.textContent = text;
    spoken.appendChild(p);
    while (spoken.childNodes.length > 3) spoken.removeChild(spoken.firstChild);
  },

  // Resolves after ms milliseconds, or sooner with wakeable when endsleep()
  // is called meanwhile: the machine's stack waits for it (ASYNCIFY).
  sleep: function (ms, wakeable) {
    var page = this;
    return new Promise(function (resolve) {
      var timer = 0;
      var end = function () {
        clearTimeout(timer);
        if (page.sleeping === end) page.sleeping = null;
        resolve();
      };
      timer = setTimeout(end, ms);
      if (wakeable) page.sleeping = end;
    });
  },

  // Something came for the machine to see: a wakeable sleep ends now. (The
  // machine's stack is put back once the caller has returned to the page.)
  endsleep: function () {
    if (this.sleeping) this.sleeping();
  },

  trace: function (line) {
    console.log(line);
    window.quaffomatTrace.push(line);
  },

  // The first press or key makes the sound (a browser allows it only then).
  wake: function () {
    if (this.audio !== null) return;
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) {
      this.audio = false;
      return;
    }
    var c = new Context();
    var osc = c.createOscillator();
    var gain = c.createGain();
    osc.type = 'square';
    gain.gain.value = 0;
    osc.connect(gain);
    gain.connect(c.destination);
    osc.start();
    this.audio = {context: c, osc: osc, gain: gain, base: 0, basems: -1, rest: 0};
    c.resume();
    // A tone already on when the sound wakes sounds from now.
    this.tone(this.hz, -1);
  },

  // The speaker to hz (0 = off) at ms on the machine's clock, which keeps its
  // own pace on the sound's clock, a little ahead of it, so every tone lasts
  // as long as the machine held it. Short ramps keep the changes from clicking.
  // ms < 0: at once, as it stands (the page has been hidden or shown). After
  // two seconds of silence the sound rests, costing nothing, until the next
  // tone.
  tone: function (hz, ms) {
    this.hz = hz;
    var a = this.audio;
    if (!a) return;
    if (document.hidden) hz = 0;
    if (hz && a.context.state == 'suspended') a.context.resume();
    var now = a.context.currentTime;
    var t = a.base + (ms - a.basems) / 1000;
    if (ms < 0) {
      t = now;
    } else if (a.basems < 0 || t < now || t > now + 0.5) {
      a.base = t = now + 0.03;
      a.basems = ms;
    }
    if (hz) a.osc.frequency.setValueAtTime(hz, t);
    a.gain.gain.setTargetAtTime(hz ? 0.25 : 0, t, 0.0007);
    clearTimeout(a.rest);
    if (!hz) {
      a.rest = setTimeout(function () {
        if (a.context.state == 'running') a.context.suspend();
      }, 2000);
    }
  },

  farewell: function (text) {
    var pre = document.getElementById('farewell');
    if (!pre) return;
    pre.textContent += text + '\n';
    pre.hidden = false;
  },

  problem: function (text) {
    var p = document.getElementById('problem');
    if (!p) return;
    p.textContent = text;
    p.hidden = false;
    if (this.canvas) this.fit();
  },

  // The screen has closed: the canvas dims.
  closescreen: function () {
    if (this.canvas) this.canvas.classList.add('off');
  },

  // The machine has ended: the page stops listening and sounding, and offers
  // to switch it on again.
  switchedoff: function () {
    this.listeners.forEach(function (l) { l[0].removeEventListener(l[1], l[2], l[3]); });
    this.listeners = [];
    this.controls.forEach(function (b) { b.disabled = true; });
    if (this.audio) {
      var c = this.audio.context;
      this.audio.gain.gain.setTargetAtTime(0, c.currentTime, 0.0007);
      setTimeout(function () { c.close(); }, 200);
      this.audio = false;
    }
    var again = document.getElementById('again');
    if (again) {
      again.hidden = false;
      again.addEventListener('click', function () { location.reload(); });
      again.focus();
    }
  },
};
