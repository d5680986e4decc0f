// The machine in a real browser, end to end, against the native program on
// the headless backend running the same session: a tea with milk bought with
// trusted clicks and a finger (1, 0, 0, 20p, 10p), waking the sound; a key
// pressed while the tea pours, and another while the mouse holds 20p down,
// both unseen; the picture just after, pixel for
// pixel outside the clock; a digit pressed through the map of focusable
// buttons; Cancel by its key; the sound off by a key held with repeats and on
// again by the same key; QUIT!! and the farewell; the whole trace and every
// message the live region gave; and the machine switched on again.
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

// The session, run natively: each step the browser takes below is one line.
const steps = [
  {push: '1', by: 'click'},
  {push: '0', by: 'touch'},
  {push: '0', by: 'click'},
  // While the mouse holds 20p down, a key (F1, the £1) is not taken.
  {push: '20p', by: 'click', keyWhileHeld: 'F1'},
  // While the tea pours, a key pressed and let go is not seen.
  {push: '10p', by: 'click', busy: 'tone 40', screenshot: true},
  {push: '5', by: 'map'},
  {push: 'Cancel', by: 'key', key: 'Escape'},
  // Held with repeats, a key works its button once.
  {push: 'Off', by: 'key', key: 's', repeats: 3},
  {push: 'On', by: 'key', key: 's'},
  {push: 'QUIT!!', by: 'click'},
];
const shot = path.join(work, 'native.png');
const script = steps.map((s) => `push ${s.push}\n` + (s.screenshot ? `screenshot ${shot}\n` : ''));
writeFileSync(path.join(work, 'session.script'), script.join(''));
const farewell = execFileSync(program, [
  '--headless', '--clock', '12:01', '--script', path.join(work, 'session.script'), '--trace',
  path.join(work, 'native.trace'),
], {encoding: 'utf8'});
const nativeTrace =
    readFileSync(path.join(work, 'native.trace'), 'utf8').split('\n').filter((l) => l !== '');

// The clock in a ready message as HH:MM (the page runs on the real clock, the
// native program on 12:01; an hour before ten leaves one more space before
// it), and trace lines without their time.
const clockless = (text) => text.replace(/Ready To Vend +\d{1,2}:\d\d/, 'Ready To Vend HH:MM');
const event = (line) => clockless(line.replace(/^\d+ /, ''));
const isReady = (text) => /^Ready To Vend +HH:MM$/.test(text);
const isRefresh = (e) => /^message "Ready To Vend +HH:MM"$/.test(e);
const messageText = (e) => (e.match(/^(?:message|wipe|scroll|reveal) "(.*)"$/) || [])[1];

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

// The native events up to the end of each step: the power-on, then one group
// a button code.
const native = nativeTrace.map(event);
const ends = [];
native.forEach((e, i) => {
  if (/^button /.test(e) && i > 0) ends.push(i);
});
ends.push(native.length);
const messagesUpTo = (end) => native.slice(0, end).map(messageText).filter((t) => t !== undefined);

const chromium = findChromium();
if (!chromium) {
  console.log('FAIL: no chromium on PATH (set QUAFFOMAT_CHROMIUM to name one)');
  process.exit(1);
}
const server = await serve(site);
// A window that holds the canvas at twice its size, so every click is
// scaled back to the screen's own pixels.
const browser = await launch({chromium, width: 1400, height: 1200});
try {
  const page = await browser.page();
  // What a screen reader hears: every text the live region is given.
  await page.call('Page.addScriptToEvaluateOnNewDocument', {
    source: `window.heard = [];
      new MutationObserver((records) => {
        for (const r of records)
          if (r.target.id === 'spoken')
            for (const n of r.addedNodes) window.heard.push(n.textContent);
      }).observe(document, {childList: true, subtree: true});`,
  });
  // The machine shows the ready message on its first pass unless the clock
  // is on the hour (minute 0), which it takes for the minute it has shown.
  // The page's time zone is chosen so that its clock is not.
  const minute = new Date().getUTCMinutes();
  await page.call('Emulation.setTimezoneOverride',
                  {timezoneId: minute === 59 || minute === 0 ? 'Asia/Kolkata' : 'UTC'});
  await page.navigate(server.url + '?trace');
  // Until the live region has given every message up to the end of a step:
  // the last of them once the loop runs again, when the step is over.
  const settle = async (end, what) => {
    const want = messagesUpTo(end);
    const until = Date.now() + 20000;
    for (;;) {
      const heard = (await page.evaluate('window.heard || []')).map(clockless);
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

  // The map: each button's name, keys, centre on the page and face's corner
  // on the screen.
  const controls = await page.evaluate(`(() => {
      const c = document.getElementById('screen').getBoundingClientRect();
      return [...document.querySelectorAll('#buttons button')].map((b) => {
        const r = b.getBoundingClientRect();
        return {label: b.textContent, keys: b.getAttribute('aria-keyshortcuts'),
                x: r.left + r.width / 2, y: r.top + r.height / 2,
                x1: Math.round((r.left - c.left) * 640 / c.width),
                y1: Math.round((r.top - c.top) * 480 / c.height)}; }); })()`);
  // The colour of the screen at (x, y) now.
  const pixel = (x, y) => page.evaluate(`[...document.getElementById('screen').getContext('2d')
      .getImageData(${x}, ${y}, 1, 1).data.slice(0, 3)].join()`);
  check(controls.length === 24, `24 buttons in the map, not ${controls.length}`);
  const control = (label) => controls.find((c) => c.label === label);
  check(control('£1') && control('£1').keys === 'F1', 'the £1 button is named and has F1');
  check(control('On') && control('On').keys === 'S' && control('Off').keys === 'S',
        'On and Off have the S key');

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
      trace: window.quaffomatTrace, heard: window.heard })`);
  check(after.farewell === farewell,
        `the farewell on the page is ${JSON.stringify(after.farewell)}, not ` +
            `${JSON.stringify(farewell)}`);
  check(after.dimmed, 'the canvas dims after QUIT!!');
  check(after.focused === 'again', 'Switch on again has the focus');

  // The trace: every event of the native run, in order.
  const got = after.trace.map(event);
  const stamps = after.trace.map((l) => Number(l.split(' ')[0]));
  check(stamps.every((t, i) => i === 0 || t >= stamps[i - 1]), 'the trace\'s times never go back');
  if (!check(matched(got, native, isRefresh) === native.length, 'the trace is the native one')) {
    console.log('page:\n  ' + got.join('\n  ') + '\nnative:\n  ' + native.join('\n  '));
  }
  // And the live region gave every message, each once.
  const spoken = after.heard.map(clockless);
  const said = messagesUpTo(native.length);
  check(matched(spoken, said, isReady) === said.length,
        `the live region gave ${JSON.stringify(spoken)}, not ${JSON.stringify(said)}`);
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
} catch (e) {
  check(false, e.stack || String(e));
} finally {
  await browser.close();
  await server.close();
}
process.exit(failures === 0 ? 0 : 1);
