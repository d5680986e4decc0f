// The picture of the page in the README: the page built for the web in a
// headless Chromium, just after a white coffee with two sugars (206, 20p,
// 10p).
//
// usage: node docs/page_shot.mjs build-web/site docs/page.png
import {writeFileSync} from 'node:fs';

import {findChromium, launch, serve} from '../tests/support/chromium.mjs';

const [site, out] = process.argv.slice(2);
const server = await serve(site);
const browser = await launch({chromium: findChromium(), width: 700, height: 640});
try {
  const page = await browser.page();
  await page.navigate(server.url);
  // The live region's newest message.
  const said = `(document.getElementById('spoken').lastChild || {}).textContent`;
  const spoken = (text) => `${said} === ${JSON.stringify(text)}`;
  await page.waitFor(`/^Ready To Vend/.test(${said})`, 'the ready message');
  const centre = async (label) => page.evaluate(`(() => {
      const b = [...document.querySelectorAll('#buttons button')]
                    .find((b) => b.textContent === ${JSON.stringify(label)});
      const r = b.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2]; })()`);
  for (const [label, then] of [['2', 'Your Selection: 2'], ['0', 'Your Selection: 20'],
                               ['6', 'Coffee+Milk+2S: £0.30'], ['20p', 'Coffee+Milk+2S: £0.10']]) {
    await page.click(...await centre(label));
    await page.waitFor(spoken(then), then);
  }
  await page.click(...await centre('10p'));
  await page.waitFor(`/^Ready To Vend/.test(${said})`, 'the coffee', 30000);
  const shot = await page.call('Page.captureScreenshot', {format: 'png'});
  writeFileSync(out, Buffer.from(shot.data, 'base64'));
} finally {
  await browser.close();
  await server.close();
}
