// Chromium for the browser test and the browser benchmark: started headless
// on a fresh profile and driven through the DevTools protocol over a pipe
// (--remote-debugging-pipe: JSON messages ended by a NUL byte on file
// descriptors 3 and 4), so nothing beyond Node and Chromium is needed; and a
// static file server for the page.
import {spawn} from 'node:child_process';
import {accessSync, constants, mkdtempSync, readFileSync, rmSync, statSync} from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

// Chromium from the setting QUAFFOMAT_CHROMIUM, or the first on PATH.
export function findChromium() {
  if (process.env.QUAFFOMAT_CHROMIUM) return process.env.QUAFFOMAT_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(':')) {
    for (const name of ['chromium', 'chromium-browser']) {
      const file = path.join(dir, name);
      try {
        accessSync(file, constants.X_OK);
        return file;
      } catch {
      }
    }
  }
  return null;
}

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
};

// Serves the files of folder on 127.0.0.1 at a free port; resolves to
// {url, replaced, close}. A path set in `replaced` ('/config.js') is served
// with that text in place of its file.
export function serve(folder) {
  const root = path.resolve(folder);
  const replaced = {};
  const server = http.createServer((req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    const file = path.join(root, name.endsWith('/') ? name + 'index.html' : name);
    if (!file.startsWith(root + path.sep)) {
      res.writeHead(403).end();
      return;
    }
    try {
      if (!(name in replaced) && !statSync(file).isFile()) throw new Error('not a file');
      const body = name in replaced ? Buffer.from(replaced[name]) : readFileSync(file);
      res.writeHead(200, {
        'Content-Type': types[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      resolve({
        url: `http://127.0.0.1:${server.address().port}/`,
        replaced,
        close: () => new Promise((done) => server.close(done)),
      });
    });
  });
}

// Starts Chromium headless with a window of width x height; resolves to a
// browser {send, page, close}.
export async function launch({chromium, width, height}) {
  const profile = mkdtempSync(path.join(os.tmpdir(), 'quaffomat-chromium-'));
  const args = [
    '--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    `--user-data-dir=${profile}`, `--window-size=${width},${height}`,
    '--remote-debugging-pipe', 'about:blank',
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.geteuid() === 0) args.unshift('--no-sandbox');
  const child = spawn(chromium, args, {stdio: ['ignore', 'ignore', 'pipe', 'pipe', 'pipe']});
  let log = '';
  child.stderr.on('data', (d) => { log = (log + d).slice(-20000); });
  const toBrowser = child.stdio[3], fromBrowser = child.stdio[4];

  let next = 1, buffer = '';
  const pending = new Map(), listeners = new Set();
  let gone = null;
  const exited = new Promise((resolve) => child.on('exit', (code, sig) => {
    gone = new Error(`chromium ended (${sig || code}); its last words:\n${log}`);
    for (const {reject} of pending.values()) reject(gone);
    pending.clear();
    resolve();
  }));
  fromBrowser.setEncoding('utf8');
  fromBrowser.on('data', (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf('\0')) >= 0) {
      const message = JSON.parse(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
      if (message.id !== undefined) {
        const waiter = pending.get(message.id);
        pending.delete(message.id);
        if (!waiter) continue;
        if (message.error) waiter.reject(new Error(`${waiter.method}: ${message.error.message}`));
        else waiter.resolve(message.result);
      } else {
        for (const l of listeners) l(message);
      }
    }
  });

  const send = (method, params = {}, sessionId) => {
    if (gone) return Promise.reject(gone);
    const id = next++;
    const message = {id, method, params};
    if (sessionId) message.sessionId = sessionId;
    toBrowser.write(JSON.stringify(message) + '\0');
    return new Promise((resolve, reject) => pending.set(id, {resolve, reject, method}));
  };

  // A new tab of width x height CSS pixels (at one device pixel each).
  const page = async () => {
    const {targetId} = await send('Target.createTarget', {url: 'about:blank'});
    const {sessionId} = await send('Target.attachToTarget', {targetId, flatten: true});
    const call = (method, params) => send(method, params, sessionId);
    const console = [];
    listeners.add((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === 'Runtime.consoleAPICalled')
        console.push(m.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
      if (m.method === 'Runtime.exceptionThrown')
        console.push('exception: ' + JSON.stringify(m.params.exceptionDetails));
    });
    await call('Runtime.enable');
    await call('Page.enable');
    await call('Emulation.setDeviceMetricsOverride',
               {width, height, deviceScaleFactor: 1, mobile: false});
    const evaluate = async (expression) => {
      const r = await call('Runtime.evaluate',
                           {expression, returnByValue: true, awaitPromise: true});
      if (r.exceptionDetails)
        throw new Error(`${expression}: ${JSON.stringify(r.exceptionDetails)}`);
      return r.result.value;
    };
    // Polls expression until it is truthy; resolves to its value. While the
    // page is between documents or still reading one, the expression may
    // fail: it is asked again, and its last failure told on timing out.
    const waitFor = async (expression, what, ms = 20000) => {
      const until = Date.now() + ms;
      let failure = '';
      for (;;) {
        let value;
        try {
          value = await evaluate(expression);
        } catch (e) {
          failure = ` (last: ${String(e).slice(0, 300)})`;
        }
        if (value) return value;
        if (Date.now() > until) throw new Error(`timed out waiting for ${what}${failure}`);
        await new Promise((r) => setTimeout(r, 20));
      }
    };
    const mouse = async (type, x, y) => {
      await call('Input.dispatchMouseEvent', {
        type, x, y, button: type === 'mouseMoved' ? 'none' : 'left',
        buttons: type === 'mousePressed' ? 1 : 0, clickCount: type === 'mouseMoved' ? 0 : 1,
      });
    };
    // A trusted click at page point (x, y): the pointer moves there, presses,
    // lets go; while it is held, during(), when given, runs.
    const click = async (x, y, during) => {
      await mouse('mouseMoved', x, y);
      await mouse('mousePressed', x, y);
      if (during) await during();
      await mouse('mouseReleased', x, y);
    };
    // A trusted finger on page point (x, y), and off again.
    const touch = async (x, y) => {
      await call('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: [{x, y}]});
    };
    const untouch = async () => {
      await call('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: []});
    };
    const keyCodes = {Enter: 13, Escape: 27, Backspace: 8, ArrowUp: 38, ArrowDown: 40};
    // A trusted key press and release (key as KeyboardEvent.key names it),
    // with `repeats` repeated presses while it is held; while it is held,
    // during(), when given, runs.
    const key = async (name, {ctrl = false, repeats = 0, during = null} = {}) => {
      const letter = name.length === 1;
      const code = letter ? (/[0-9]/.test(name) ? 'Digit' + name : 'Key' + name.toUpperCase())
                          : name;
      const vk = letter ? name.toUpperCase().charCodeAt(0) : keyCodes[name] || 0;
      const text = ctrl ? '' : name === 'Enter' ? '\r' : letter ? name : '';
      const base = {key: name, code, windowsVirtualKeyCode: vk, modifiers: ctrl ? 2 : 0};
      const down = {type: text ? 'keyDown' : 'rawKeyDown', text, ...base};
      await call('Input.dispatchKeyEvent', down);
      for (let i = 0; i < repeats; i++)
        await call('Input.dispatchKeyEvent', {...down, autoRepeat: true});
      if (during) await during();
      await call('Input.dispatchKeyEvent', {type: 'keyUp', ...base});
    };
    const navigate = async (url) => {
      await call('Page.navigate', {url});
    };
    return {call, evaluate, waitFor, click, touch, untouch, key, navigate, console};
  };

  const close = async () => {
    if (!gone) {
      send('Browser.close').catch(() => {});
      const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
      await exited;
      clearTimeout(timer);
    }
    rmSync(profile, {recursive: true, force: true});
  };

  await send('Browser.getVersion');
  return {send, page, close, pid: child.pid};
}
