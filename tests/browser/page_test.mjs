// The machine in a real browser, end to end, against the native program on
// the headless backend running the same session. Chromium runs headless and
// is driven through the DevTools protocol, over a pipe
// (--remote-debugging-pipe), with trusted input: a tea with milk bought with
// mouse clicks (1, 0, 0, 20p, 10p), waking the sound; a key pressed while the
// tea pours, and another while the mouse holds 20p down, both unseen; the
// picture just after, pixel for pixel outside the clock; a digit by a finger
// and one through the map of focusable buttons; Cancel by its key; the sound
// off by a key held with repeats and on again by the same key; a digit's key
// held down across the idle time-out's reveal and let go in it, which still
// works its button; QUIT!! and the farewell. Then the whole trace, on the
// console as in window.quaffomatTrace; every message the live region held
// for at least a turn of the page, each once its effect is over and before
// the machine moves on; the time-out on time; the machine switched on again;
// the operator code from config.js; and pages too small for the picture at
// its own size, which shrinks without the page scrolling.
//
// usage: node page_test.mjs PROGRAM SITE WORK
import {execFileSync} from 'node:child_process';
import {readFileSync, writeFileSync} from 'node:fs';
import path from 'node:path';

import {findChromium, launch, serve} from '../support/chromium.mjs';
import {readPng} from '../support/png.mjs';

const [program, site, work] = process.argv.slice(2);
let failures = 0;
const check = (ok, what) => {
  if (!ok) {
    console.log(`FAIL: ${what}`);
    failures++;
  }
  return ok;
};

// The session: each step the browser takes below, and the native program
// its own way.
const steps = [
  {push: '1', by: 'click'},
  {push: '0', by: 'click'},
  {push: '0', by: 'click'},
  // While the mouse holds 20p down, a key (F1, the £1) is not taken.
  {push: '20p', by: 'click', keyWhileHeld: 'F1'},
  // While the tea pours, a key pressed and let go is not seen.
  {push: '10p', by: 'click', busy: 'tone 40', screenshot: true},
  {push: '2', by: 'touch'},
  {push: '5', by: 'map'},
  {push: 'Cancel', by: 'key', key: 'Escape'},
  // Held with repeats, a key works its button once.
  {push: 'Off', by: 'key', key: 's', repeats: 3},
  {push: 'On', by: 'key', key: 's'},
  // After Cancel the idle counter runs: a key held from before its time-out
  // and let go while the time-out's reveal runs still works its button.
  {push: '4', by: 'key', key: '4', acrossTimeout: true},
  {push: 'QUIT!!', by: 'click'},
];

// The clock in a ready message as HH:MM (the page runs on the real clock, the
// native program on 12:01; an hour before ten leaves one more space before
// it), and trace lines without their time.
const clockless = (text) => text.replace(/Ready To Vend +\d{1,2}:\d\d/, 'Ready To Vend HH:MM');
const event = (line) => clockless(line.replace(/^\d+ /, ''));
const stamp = (line) => Number(line.split(' ')[0]);
const isReady = (text) => /^Ready To Vend +HH:MM$/.test(text);
const isRefresh = (e) => /^message "Ready To Vend +HH:MM"$/.test(e);
const messageText = (e) => (e.match(/^(?:message|wipe|scroll|reveal) "(.*)"$/) || [])[1];
const isTimeout = (e) => /^reveal "Ready To Vend +HH:MM"$/.test(e);

// How many of want lead got, item by item; got may have a ready message more
// where a minute turned while the page waited (the native run never waits a
// minute). Returns -1 when got strays from want.
const matched = (got, want, refresh) => {
  let n = 0;
  for (const g of got) {
    if (n < want.length && g === want[n]) n++;
    else if (!refresh(g)) return -1;
  }
  return n;
};

const chromium = findChromium();
if (!chromium) {
  console.log('FAIL: no chromium on PATH (set QUAFFOMAT_CHROMIUM to name one)');
  process.exit(1);
}
const server = await serve(site);
// A window that holds the canvas at twice its size, so every click is
// scaled back to the screen's own pixels.
const size = {width: 1400, height: 1200};
const browser = await launch({chromium, ...size});
try {
  const page = await browser.page();
  // When each trace line came (performance.now()), and what the live region
  // held for at least a turn of the page: each text added to it and still
  // there when the page's turn ends, when mutation observers hear of it.
  await page.call('Page.addScriptToEvaluateOnNewDocument', {
    source: `window.heard = [];
      window.traceTimes = [];
      let trace;
      Object.defineProperty(window, 'quaffomatTrace', {
        configurable: true,
        get() { return trace; },
        set(lines) {
          trace = lines;
          const push = lines.push.bind(lines);
          lines.push = (...added) => {
            for (const _ of added) traceTimes.push(performance.now());
            return push(...added);
          };
        },
      });
      new MutationObserver((records) => {
        for (const r of records)
          if (r.target.id === 'spoken')
            for (const n of r.addedNodes)
              if (n.isConnected) heard.push({text: n.textContent, at: performance.now()});
      }).observe(document, {childList: true, subtree: true});`,
  });
  // The machine shows the ready message on its first pass unless the clock
  // is on the hour (minute 0), which it takes for the minute it has shown.
  // The page's time zone is chosen so that its clock is not.
  const minute = new Date().getUTCMinutes();
  await page.call('Emulation.setTimezoneOverride',
                  {timezoneId: minute === 59 || minute === 0 ? 'Asia/Kolkata' : 'UTC'});
  await page.navigate(server.url + '?trace');
  await page.waitFor(`document.querySelectorAll('#buttons button').length === 24`, 'the map');

  // The map: each button's name, keys, centre on the page, and face's
  // corner and centre on the screen.
  const controls = await page.evaluate(`(() => {
      const c = document.getElementById('screen').getBoundingClientRect();
      const sx = (x) => Math.floor((x - c.left) * 640 / c.width);
      const sy = (y) => Math.floor((y - c.top) * 480 / c.height);
      return [...document.querySelectorAll('#buttons button')].map((b) => {
        const r = b.getBoundingClientRect();
        return {label: b.textContent, keys: b.getAttribute('aria-keyshortcuts'),
                x: r.left + r.width / 2, y: r.top + r.height / 2,
                x1: Math.round((r.left - c.left) * 640 / c.width),
                y1: Math.round((r.top - c.top) * 480 / c.height),
                cx: sx(r.left + r.width / 2), cy: sy(r.top + r.height / 2)}; }); })()`);
  check(controls.length === 24, `24 buttons in the map, not ${controls.length}`);
  const control = (label) => controls.find((c) => c.label === label);
  check(control('£1') && control('£1').keys === 'F1', 'the £1 button is named and has F1');
  check(control('On') && control('On').keys === 'S' && control('Off').keys === 'S',
        'On and Off have the S key');
  check(await page.evaluate(`getComputedStyle(document.getElementById('screen')).imageRendering`) ===
            'pixelated',
        'the canvas is drawn with image-rendering: pixelated');

  // The same session, run natively: a key held across the time-out is a
  // press on its button's centre seen before the time-out and a release seen
  // after its reveal.
  const shot = path.join(work, 'native.png');
  const script = steps.map((s) => {
    if (!s.acrossTimeout) return `push ${s.push}\n` + (s.screenshot ? `screenshot ${shot}\n` : '');
    const c = control(s.push);
    return `passes 99000\npress ${c.cx} ${c.cy}\npasses 2000\nrelease ${c.cx} ${c.cy}\n`;
  });
  writeFileSync(path.join(work, 'session.script'), script.join(''));
  const farewell = execFileSync(program, [
    '--headless', '--clock', '12:01', '--script', path.join(work, 'session.script'), '--trace',
    path.join(work, 'native.trace'),
  ], {encoding: 'utf8'});
  const nativeTrace =
      readFileSync(path.join(work, 'native.trace'), 'utf8').split('\n').filter((l) => l !== '');

  // The native events up to the end of each step: the power-on, then one
  // group a button code; the step before the key held across the time-out
  // ends at the time-out's reveal.
  const native = nativeTrace.map(event);
  const ends = [];
  native.forEach((e, i) => {
    if (/^button /.test(e) && i > 0) ends.push(i);
  });
  ends.push(native.length);
  const nativeCancel = native.indexOf('message "Your Selection:"');
  const nativeTimeout = native.findIndex((e, j) => j > nativeCancel && isTimeout(e));
  const timeoutMs = stamp(nativeTrace[nativeTimeout]) - stamp(nativeTrace[nativeCancel]);
  steps.forEach((s, i) => {
    if (s.acrossTimeout) ends[i] = nativeTimeout;
  });
  const messagesUpTo = (end) => native.slice(0, end).map(messageText).filter((t) => t !== undefined);
  // Until the live region has held every message up to the end of a step:
  // the last of them once its effect is over.
  const settle = async (end, what) => {
    const want = messagesUpTo(end);
    const until = Date.now() + 20000;
    for (;;) {
      const heard = (await page.evaluate('window.heard.map((h) => h.text)')).map(clockless);
      const n = matched(heard, want, isReady);
      if (n === want.length) return;
      if (n < 0 || Date.now() > until) {
        throw new Error(`${n < 0 ? 'wrong messages' : 'timed out'} waiting for ${what}: heard ` +
                        `${JSON.stringify(heard)}, wanted ${JSON.stringify(want)}`);
      }
      await new Promise((r) => setTimeout(r, 20));
    }
  };
  await settle(ends[0], 'the ready message after power-on');

  // The colour of the screen at (x, y) now.
  const pixel = (x, y) => page.evaluate(`[...document.getElementById('screen').getContext('2d')
      .getImageData(${x}, ${y}, 1, 1).data.slice(0, 3)].join()`);

  for (const [i, s] of steps.entries()) {
    const what = `push ${s.push} by ${s.by}`;
    if (s.by === 'click') {
      const c = control(s.push);
      await page.click(c.x, c.y, s.keyWhileHeld && (async () => {
        await new Promise((r) => setTimeout(r, 100));  // held for the passes to see
        await page.key(s.keyWhileHeld);
      }));
    } else if (s.by === 'touch') {
      // A finger held on a button holds it down (its bevel turns dark at the
      // top left) until it lets go.
      const c = control(s.push), raised = await pixel(c.x1 - 1, c.y1 - 1);
      await page.touch(c.x, c.y);
      await page.waitFor(`${JSON.stringify(raised)} !== [...document.getElementById('screen')
          .getContext('2d').getImageData(${c.x1 - 1}, ${c.y1 - 1}, 1, 1).data.slice(0, 3)].join()`,
                         'the button held down by the finger');
      await page.untouch();
    } else if (s.by === 'map') {
      await page.evaluate(`[...document.querySelectorAll('#buttons button')]
          .find((b) => b.textContent === ${JSON.stringify(s.push)}).focus()`);
      await page.key('Enter');
    } else if (s.acrossTimeout) {
      // Down some 600 ms before the time-out is due (as long after Cancel as
      // in the native run), up once its reveal has begun.
      const wait = await page.evaluate(`traceTimes[quaffomatTrace.findIndex((l) =>
          / message "Your Selection:"$/.test(l))] + ${timeoutMs} - 600 - performance.now()`);
      await new Promise((r) => setTimeout(r, Math.max(wait, 0)));
      await page.key(s.key, {
        during: async () => {
          const from = await page.evaluate('window.quaffomatTrace.length');
          await page.waitFor(`window.quaffomatTrace.slice(${from})
              .some((l) => / reveal "Ready To Vend/.test(l))`, 'the time-out', 5000);
        },
      });
    } else {
      await page.key(s.key, {repeats: s.repeats || 0});
    }
    if (i === 0) {
      await page.waitFor(`quaffomatPage.audio && quaffomatPage.audio.context.state === 'running'`,
                         'the sound woken by the first click', 5000);
    }
    if (s.busy) {
      await page.waitFor(`window.quaffomatTrace.some((l) => / ${s.busy}$/.test(l))`, s.busy);
      await page.key('7');
    }
    if (s.push === 'QUIT!!') break;
    await settle(ends[i + 1], `the messages of ${what}`);

    if (s.screenshot) {
      // The picture now against the native one at the same moment (the tea
      // in its cup, the ready message), all but the clock's dots.
      const b64 = await page.evaluate(`(() => {
          const d = document.getElementById('screen').getContext('2d')
                        .getImageData(0, 0, 640, 480).data;
          let s = '';
          for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i + 1], d[i + 2]);
          return btoa(s); })()`);
      const canvas = Buffer.from(b64, 'base64');
      const want = readPng(shot);
      // The clock: the dots of the ready message's last five characters.
      const clock = {x1: 105 + 24 * 16, x2: 105 + 24 * 20 + 18, y1: 91, y2: 117};
      let differ = 0, first = '';
      for (let y = 0; y < 480; y++) {
        for (let x = 0; x < 640; x++) {
          if (x >= clock.x1 && x <= clock.x2 && y >= clock.y1 && y <= clock.y2) continue;
          const o = (y * 640 + x) * 3;
          if (canvas[o] !== want.rgb[o] || canvas[o + 1] !== want.rgb[o + 1] ||
              canvas[o + 2] !== want.rgb[o + 2]) {
            if (differ++ === 0) first = `(${x}, ${y}): ${[...canvas.subarray(o, o + 3)]} ` +
                                        `against ${[...want.rgb.subarray(o, o + 3)]}`;
          }
        }
      }
      check(differ === 0, `the canvas after the tea differs from the native picture in ` +
                              `${differ} pixels, the first at ${first}`);
    }
  }

  // QUIT!!: the farewell on the page, the canvas dimmed, the way back on.
  await page.waitFor(`!document.getElementById('again').hidden`, 'the Switch on again button');
  const after = await page.evaluate(`({
      farewell: document.getElementById('farewell').textContent,
      dimmed: document.getElementById('screen').classList.contains('off'),
      focused: document.activeElement && document.activeElement.id,
      trace: window.quaffomatTrace, times: window.traceTimes, heard: window.heard })`);
  const logged = [...page.console];
  check(after.farewell === farewell,
        `the farewell on the page is ${JSON.stringify(after.farewell)}, not ` +
            `${JSON.stringify(farewell)}`);
  check(after.dimmed, 'the canvas dims after QUIT!!');
  check(after.focused === 'again', 'Switch on again has the focus');

  // The trace: every event of the native run, in order; the same lines on
  // the console, then the farewell.
  const got = after.trace.map(event);
  const stamps = after.trace.map(stamp);
  check(stamps.every((t, i) => i === 0 || t >= stamps[i - 1]), 'the trace\'s times never go back');
  if (!check(matched(got, native, isRefresh) === native.length, 'the trace is the native one')) {
    console.log('page:\n  ' + got.join('\n  ') + '\nnative:\n  ' + native.join('\n  '));
  }
  const wantLogged = [...after.trace, ...farewell.replace(/\n$/, '').split('\n')];
  check(JSON.stringify(logged) === JSON.stringify(wantLogged),
        `the console has ${JSON.stringify(logged)}, not the trace and the farewell ` +
            `${JSON.stringify(wantLogged)}`);

  // The live region held each message of the trace, once and in order, for
  // at least a turn of the page, from the moment its effect was over: a
  // message replaced in the same turn, given before its last frame or only
  // when the machine moved on fails. An effect's pauses: the last frame is
  // drawn one frame's pause before the end.
  const messages = [];
  after.trace.forEach((l, i) => {
    const [, effect, text] = l.match(/^\d+ (message|wipe|scroll|reveal) "(.*)"$/) || [];
    if (text !== undefined) messages.push({effect, text, i});
  });
  check(JSON.stringify(after.heard.map((h) => h.text)) ===
            JSON.stringify(messages.map((m) => m.text)),
        `the live region held ${JSON.stringify(after.heard.map((h) => h.text))}, not every ` +
            `message of the trace ${JSON.stringify(messages.map((m) => m.text))}`);
  const frames = (m) => ({
    message: {frame: 0, total: 0},
    wipe: {frame: 15, total: 15 * 5 * Math.max(m.text.length, 1)},
    scroll: {frame: 10, total: 10 * 131},
    reveal: {frame: 50, total: 50 * 7},
  })[m.effect];
  messages.forEach((m, k) => {
    const h = after.heard[k];
    if (!h || h.text !== m.text) return;
    const {frame, total} = frames(m), took = h.at - after.times[m.i];
    check(took >= total - frame - 5 && took <= total + 200,
          `the live region held the ${m.effect} "${m.text}" from ${took.toFixed(0)} ms after ` +
              `it began; its effect lasts ${total} ms`);
  });

  // The time-out came as many passes after Cancel as in the native run: on
  // time at 2,500 passes a second, however long the page slept meanwhile.
  const pageCancel = got.indexOf('message "Your Selection:"');
  const pageTimeout = got.findIndex((e, j) => j > pageCancel && isTimeout(e));
  const pageMs = after.times[pageTimeout] - after.times[pageCancel];
  check(Math.abs(pageMs - timeoutMs) <= 150,
        `the time-out came ${pageMs.toFixed(0)} ms after Cancel, not ${timeoutMs} ms`);
  check(page.console.every((l) => !/^exception/.test(l)), 'no exception on the page');

  // Switched on again, the machine starts afresh.
  const again = await page.evaluate(`(() => { const r = document.getElementById('again')
      .getBoundingClientRect(); return {x: r.left + r.width / 2, y: r.top + r.height / 2}; })()`);
  await page.click(again.x, again.y);
  await page.waitFor(`document.readyState === 'complete' && window.quaffomatTrace &&
      window.quaffomatTrace.some((l) => / message "Ready To Vend/.test(l))`,
                     'the ready message after switching on again');

  // The operator code from config.js: a code the machine refuses stops it
  // with one line on the page that does not give the code; a good one opens
  // operator mode when typed, here by keys.
  const configured = (code) => `var quaffomatSettings = {QUAFFOMAT_OPERATOR_CODE: "${code}"};`;
  server.replaced['/config.js'] = configured('0123');
  await page.navigate(server.url + '?trace');
  const problem = await page.waitFor(`!document.getElementById('problem').hidden &&
      document.getElementById('problem').textContent`, 'the refusal of the operator code');
  check(/QUAFFOMAT_OPERATOR_CODE is not a usable operator code/.test(problem) &&
            !problem.includes('0123') && !problem.includes('\n'),
        `the refusal on the page is one line without the code: ${JSON.stringify(problem)}`);
  check(await page.evaluate(`window.quaffomatTrace === undefined &&
            !document.body.textContent.includes('0123')`),
        'the machine does not start with a refused operator code, nor shows it');
  server.replaced['/config.js'] = configured('1234');
  await page.navigate(server.url + '?trace');
  await page.waitFor(`window.quaffomatTrace &&
      window.quaffomatTrace.some((l) => / message "Ready To Vend/.test(l))`, 'the ready message');
  for (const digit of '1234') {
    await page.key(digit);
    await page.waitFor(`window.quaffomatTrace.some((l) => / message "Your Selection: \\d*${digit}"/.test(l))`,
                       `the digit ${digit}`);
  }
  await page.waitFor(`window.quaffomatTrace.some((l) => / scroll "Operator Mode"/.test(l))`,
                     'operator mode by the code from config.js');

  // Pages too small for the picture at its own size (a phone on its side, a
  // small window): the picture shrinks, keeping its shape, to the largest
  // size at which the page does not scroll; on the large page again it is at
  // twice its size.
  for (const [width, height, want] of [[844, 390, 0], [500, 400, 0], [size.width, size.height, 2]]) {
    await page.call('Emulation.setDeviceMetricsOverride',
                    {width, height, deviceScaleFactor: 1, mobile: false});
    await new Promise((r) => setTimeout(r, 300));  // the page's resize comes in its own time
    const laid = await page.waitFor(`(() => {
        const root = document.documentElement, r = document.getElementById('screen')
            .getBoundingClientRect(), body = document.body.getBoundingClientRect();
        return window.innerWidth === ${width} && {width: r.width, height: r.height,
            scrolls: root.scrollHeight > root.clientHeight || root.scrollWidth > root.clientWidth,
            spare: root.clientHeight - body.height}; })()`, `the page at ${width}x${height}`);
    const at = `at ${width}x${height} the canvas is ${laid.width}x${laid.height}`;
    check(!laid.scrolls, `${at} and the page scrolls`);
    check(laid.width * 3 === laid.height * 4, `${at}, not in the screen's shape`);
    if (want) check(laid.width === 640 * want, `${at}, not ${want} times its size`);
    else check(laid.width < 640 && laid.spare < 4, `${at} with ${laid.spare} pixels to spare`);
  }
} catch (e) {
  check(false, e.stack || String(e));
} finally {
  await browser.close();
  await server.close();
}
process.exit(failures === 0 ? 0 : 1);
