// The page's figures in a headless Chromium: the size of what a visitor
// fetches (wasm and JavaScript, gzipped), the first frame after navigation,
// the power-on scroll's timing and the renderer's CPU meanwhile, the loop's
// passes a second, and the CPU the page's renderer takes while the machine
// stands idle.
//
// usage: node browser_bench.mjs SITE [LOADS]
import {readdirSync, readFileSync} from 'node:fs';
import path from 'node:path';
import {gzipSync} from 'node:zlib';

import {findChromium, launch, serve} from '../tests/support/chromium.mjs';

const [site, loadsArg] = process.argv.slice(2);
const loads = Number(loadsArg || 7);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (n) => (n / 1024).toFixed(1) + ' KB';

// What a visitor fetches.
let raw = 0, gz = 0;
for (const file of ['quaffomat.wasm', 'quaffomat.js']) {
  const body = readFileSync(path.join(site, file)), zipped = gzipSync(body, {level: 9}).length;
  raw += body.length;
  gz += zipped;
  console.log(`${file}: ${kb(body.length)}, gzipped ${kb(zipped)}`);
}
console.log(`wasm + JS: ${kb(raw)}, gzipped ${kb(gz)}`);

// Every put of the picture, timed from the navigation's start.
const watchPuts = `window.puts = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    window.puts.push(performance.now());
    return put.apply(this, args);
  };`;

// CPU seconds so far of the processes below pid whose command line has want.
const cpu = (pid, want) => {
  const ticks = 100;  // USER_HZ on Linux
  let total = 0;
  const children = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      children.set(Number(d), {parent: Number(fields[1]), time: Number(fields[11]) + Number(fields[12])});
    } catch {
    }
  }
  const below = (p) => {
    for (let q = p; q > 1; q = children.get(q)?.parent ?? 0) if (q === pid) return true;
    return false;
  };
  for (const [p, info] of children) {
    if (!below(p)) continue;
    const cmdline = readFileSync(`/proc/${p}/cmdline`, 'utf8');
    if (cmdline.includes(want)) total += info.time / ticks;
  }
  return total;
};

const server = await serve(site);
const browser = await launch({chromium: findChromium(), width: 1400, height: 1200});
try {
  const page = await browser.page();
  await page.call('Page.addScriptToEvaluateOnNewDocument', {source: watchPuts});
  const first = [], scroll = [], whole = [], powerOn = [];
  for (let i = 0; i < loads; i++) {
    const r0 = cpu(browser.pid, '--type=renderer'), t0 = Date.now();
    await page.navigate(server.url + '?trace');
    await page.waitFor(`window.quaffomatTrace &&
        window.quaffomatTrace.some((l) => / message "Ready To Vend/.test(l)) &&
        window.puts.length >= 132`, 'the ready message');
    powerOn.push((cpu(browser.pid, '--type=renderer') - r0) / ((Date.now() - t0) / 1000));
    const puts = await page.evaluate('window.puts');
    // The scroll puts a picture at each of its 131 steps, the first with the
    // whole start-up picture; after the last, the machine waits 1,000 ms and
    // then shows the ready message.
    first.push(puts[0]);
    scroll.push((puts[130] - puts[0]) / 1300);
    whole.push((puts[131] - puts[0] - 1000) / 1310);
  }
  console.log(`first frame after navigation: median ${median(first).toFixed(1)} ms ` +
              `(${first.map((t) => t.toFixed(0)).join(', ')})`);
  console.log(`power-on scroll, step 1 to step 131 (1,300 ms): ratio ${median(scroll).toFixed(4)}`);
  console.log(`power-on scroll, 131 steps of 10 ms (1,310 ms, from the ready message less ` +
              `its 1,000 ms pause): ratio ${median(whole).toFixed(4)} ` +
              `(${whole.map((r) => r.toFixed(4)).join(', ')})`);
  console.log(`CPU of the page's renderer from navigation to the ready message (loading, the ` +
              `scroll and its pause): median ${median(powerOn).toFixed(3)} cores ` +
              `(${powerOn.map((c) => c.toFixed(3)).join(', ')})`);

  // Idle: a selection waits unfinished, so the idle counter counts every
  // pass until its 100,000th returns the ready message; meanwhile nothing
  // moves on the screen and the renderer's CPU is read.
  await page.navigate(server.url + '?trace');
  await page.waitFor(`window.quaffomatTrace &&
      window.quaffomatTrace.some((l) => / message "Ready To Vend/.test(l))`, 'the ready message');
  await page.key('1');
  await page.waitFor(`window.quaffomatTrace.some((l) => / message "Your Selection: 1"/.test(l))`,
                     'the selection');
  // Three seconds on, the key's tone has stopped and the sound rests; four
  // windows of eight seconds follow.
  await new Promise((r) => setTimeout(r, 3000));
  const seconds = 8, renderer = [], all = [];
  for (let w = 0; w < 4; w++) {
    const r0 = cpu(browser.pid, '--type=renderer'), a0 = cpu(browser.pid, '');
    await new Promise((r) => setTimeout(r, seconds * 1000));
    renderer.push(100 * (cpu(browser.pid, '--type=renderer') - r0) / seconds);
    all.push(100 * (cpu(browser.pid, '') - a0) / seconds);
  }
  const range = (xs) => `median ${median(xs).toFixed(2)} % (${xs.map((x) => x.toFixed(2)).join(', ')})`;
  console.log(`idle CPU of the page's renderer, ${range(renderer)} of a core; all of Chromium, ` +
              range(all));
  const trace = await page.waitFor(`window.quaffomatTrace.some((l) => / reveal "Ready To Vend/.test(l))
      && window.quaffomatTrace`, 'the time-out', 60000);
  const at = (re) => Number(trace.find((l) => re.test(l)).split(' ')[0]);
  const ms = at(/ reveal "Ready To Vend/) - at(/ message "Your Selection: 1"/);
  console.log(`100,000 idle passes to the time-out: ${ms} ms, ${(100000 / ms * 1000).toFixed(1)} ` +
              `passes a second`);
} finally {
  await browser.close();
  await server.close();
}
