// The atlas as one explores it: how far the tiles in view are, their
// sketches first, the question before a limit that would take minutes, the
// server stopped and back, the panel's cell marked and kept in the address,
// and a reload served from the store.
//   XOR_ATLAS: the program; XOR_SCREENS: a folder for what the page showed
//   at each step (optional, to look at).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { startBrowser, startServer, stopServer, tilesLoaded, watchProblems } from './atlas_helpers.mjs';

async function screen(page, name) {
  if (process.env.XOR_SCREENS) {
    await page.screenshot({ path: join(process.env.XOR_SCREENS, `${name}.png`) });
  }
}

const counts = async (url) => (await fetch(`${url}liczniki.json`)).json();

// The tiles in view as the test works them out from the map, not as the page does.
const tilesInView = (page) => page.evaluate(() => {
  const map = window.atlasMap;
  const b = map.getPixelBounds();
  const n = 2 ** map.getZoom();
  const span = (lo, hi) => Math.min(n - 1, Math.floor((hi - 1) / 256)) - Math.max(0, Math.floor(lo / 256)) + 1;
  return span(b.min.x, b.max.x) * span(b.min.y, b.max.y);
});

// Every tile's sketch and its becoming whole, as the page's boxes change,
// from the page's first moment.
function recordStages() {
  window.stages = [];
  new MutationObserver((changes) => {
    for (const c of changes) {
      if (c.type === 'childList' && [...c.addedNodes].some((n) => n.classList?.contains('szkic'))) {
        window.stages.push('szkic');
      } else if (c.type === 'attributes' && c.target.classList.contains('gotowy') &&
        !(c.oldValue || '').includes('gotowy')) {
        window.stages.push('gotowy');
      }
    }
  }).observe(document, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'],
    attributeOldValue: true });
}

test('progress, sketches first, a tile told once whole, and a question before minutes',
  { timeout: 600000 }, async () => {
    const folder = mkdtempSync(join(tmpdir(), 'xor-atlas-'));
    // Two trainers, so that the view takes seconds on any machine.
    const { server, url } = await startServer(folder, 1000, { threads: 2 });
    const browser = await startBrowser();
    const problems = [];
    try {
      const page = await browser.newPage({ viewport: { width: 600, height: 400 } });
      watchProblems(page, problems);
      const asked = [];
      page.on('request', (r) => asked.push(r.url()));
      await page.addInitScript(recordStages);
      const began = Date.now();
      await page.goto(url); // the first view
      await page.waitForFunction(() => window.atlasMap);
      const n = await tilesInView(page);
      assert.ok(n >= 4, `${n} tiles in view`);

      // The pointer over a tile still computing is told so, and, without a
      // move, the cell's value once the tile is whole.
      const box = await page.locator('#mapa').boundingBox();
      // Leaflet takes the pointer a few moves after the page begins; the
      // legend is at the bottom left.
      const centre = { x: box.x + box.width * 0.75, y: box.y + box.height * 0.3 };
      const told = () => page.evaluate(() => document.getElementById('kursor').textContent.includes('jeszcze się liczy') ||
        Boolean(document.getElementById('kursor').dataset.komorka));
      for (let k = 0; k < 50 && !(await told()); k += 1) {
        await page.mouse.move(centre.x + (k % 2), centre.y);
        await page.waitForTimeout(100);
      }
      assert.ok(await told(), await page.locator('#kursor').textContent());

      // The line tells the tiles whole of those in view and the time left.
      await page.waitForFunction(() => document.getElementById('postep').dataset.zostalo, null, { timeout: 60000 });
      const line = await page.locator('#postep').textContent();
      const m = line.match(/^Kafelki w widoku: gotowe (\d+) z (\d+)(, szkice (\d+))?; \d+ s, zostało około \d+ (s|min)\.$/);
      assert.ok(m, line);
      assert.equal(Number(m[2]), n);
      const whole = await page.evaluate(() => document.querySelectorAll('.leaflet-tile.gotowy').length);
      assert.ok(Number(m[1]) <= whole, `${line}: ${whole} whole`);
      await screen(page, 'postep');
      const sketched = Date.now() - began;
      await tilesLoaded(page);
      const done = Date.now() - began;
      assert.equal(await page.locator('#postep').textContent(), `Kafelki w widoku: gotowe wszystkie (${n}).`);
      await page.waitForFunction(() => document.getElementById('kursor').dataset.komorka, null, { timeout: 10000 });
      assert.doesNotMatch(await page.locator('#kursor').textContent(), /jeszcze się liczy/);

      // Every tile in view was drawn from its sketch before any was whole.
      const stages = await page.evaluate(() => window.stages);
      assert.equal(stages.filter((s) => s === 'gotowy').length, n);
      assert.equal(stages.indexOf('gotowy'), n, stages.join(' '));
      const sketches = asked.filter((a) => a.includes('/szkice/1000/'));
      const tiles = asked.filter((a) => a.includes('/kafelki/1000/'));
      assert.equal(sketches.length, n);
      assert.equal(tiles.length, n);
      console.log(`${n} tiles: the line's estimate at ${(sketched / 1000).toFixed(1)} s, all whole at ` +
        `${(done / 1000).toFixed(1)} s`);

      // A sketch's cells are its tile's: each 4 x 4 block is the colour of its
      // first cell in the whole tile, and the server trains each cell once.
      const before = await counts(url);
      const tile = await page.evaluate(async () => {
        const pixels = async (address) => {
          const img = new Image();
          img.src = address;
          await img.decode();
          const canvas = document.createElement('canvas');
          canvas.width = 256;
          canvas.height = 256;
          const g = canvas.getContext('2d');
          g.drawImage(img, 0, 0);
          return [...g.getImageData(0, 0, 256, 256).data];
        };
        // The tile right of the view, which the page did not ask for.
        const map = window.atlasMap;
        const x = Math.floor(map.getPixelBounds().max.x / 256) + 1;
        const y = Math.floor(map.getPixelBounds().min.y / 256);
        const at = `1000/${map.getZoom()}/${x}/${y}.png`;
        const sketch = await pixels(`szkice/${at}`);
        const afterSketch = await (await fetch('liczniki.json')).json();
        const whole = await pixels(`kafelki/${at}`);
        let blocks = 0;
        let same = 0;
        for (let i = 0; i < 256; i += 1) {
          for (let j = 0; j < 256; j += 1) {
            const s = (i * 256 + j) * 4;
            const w = ((i - (i % 4)) * 256 + (j - (j % 4))) * 4;
            blocks += [0, 1, 2].every((k) => sketch[s + k] === sketch[w + k]) ? 1 : 0;
            same += [0, 1, 2].every((k) => sketch[s + k] === whole[w + k]) ? 1 : 0;
          }
        }
        return { blocks, same, afterSketch };
      });
      const after = await counts(url);
      assert.deepEqual([tile.blocks, tile.same], [65536, 65536]);
      assert.equal(tile.afterSketch.komorki - before.komorki, 4096);
      assert.equal(after.komorki - before.komorki, 65536);
      assert.equal(after.policzone - before.policzone, 1);

      // The legend's middle tick is a round value.
      assert.equal(await page.locator('#legenda .srodek').textContent(), '100');

      // A limit whose view would take minutes is asked about, with the
      // estimate; the answer "stay" keeps the view.
      await page.selectOption('#limit', '100000');
      await page.locator('#pytanie').waitFor({ state: 'visible' });
      assert.ok(Number(await page.locator('#pytanie').getAttribute('data-sekundy')) > 60);
      assert.match(await page.locator('#pytanie-tekst').textContent(),
        /^Przy limicie 100\s000 ten widok \(\d+ kafelk(i|ów) po 65\s536 komórek\) może się liczyć do około \d+(,\d)? (min|h)\./);
      await screen(page, 'pytanie');
      await page.locator('#pytanie-nie').click();
      assert.equal(await page.locator('#limit').inputValue(), '1000');
      assert.match(page.url(), /#limit=1000&/);
      assert.equal(asked.filter((a) => a.includes('/100000/')).length, 0);
      assert.deepEqual(problems, []);
    } finally {
      await browser.close();
      await stopServer(server);
      rmSync(folder, { recursive: true, force: true });
    }
  });

test('the server stopped and back, the panel kept in the address, a reload from the store',
  { timeout: 600000 }, async () => {
    const limit = 100; // quick cells
    const folder = mkdtempSync(join(tmpdir(), 'xor-atlas-'));
    let { server, url, port } = await startServer(folder, limit);
    const browser = await startBrowser();
    try {
      const page = await browser.newPage({ viewport: { width: 720, height: 480 } });
      await page.goto(`${url}#limit=${limit}&z=5&u=0.75&b=5.5`);
      await tilesLoaded(page);

      // Stopped: a move asks for tiles that do not come; the notice says so,
      // and so do the pointer and the line.
      await stopServer(server);
      await page.mouse.move(400, 300);
      await page.mouse.down();
      await page.mouse.move(100, 300, { steps: 5 });
      await page.mouse.up();
      await page.locator('#bez-serwera').waitFor({ state: 'visible', timeout: 10000 });
      assert.match(await page.locator('#bez-serwera').textContent(), /^Serwer nie odpowiada\./);
      await page.mouse.move(300, 250);
      await page.mouse.move(305, 252);
      await page.waitForFunction(() => /jeszcze się liczy|Serwer nie odpowiada/.test(document.getElementById('kursor').textContent));
      await screen(page, 'bez-serwera');

      // Back on the same port and store: the notice goes and the map is finished.
      ({ server, url } = await startServer(folder, limit, { port }));
      await page.locator('#bez-serwera').waitFor({ state: 'hidden', timeout: 30000 });
      await tilesLoaded(page);
      const problems = [];
      watchProblems(page, problems);

      // A click: the panel beside the map, the cell marked where it was
      // clicked and not under the panel, the cell in the address.
      const box = await page.locator('#mapa').boundingBox();
      const spot = { x: box.x + box.width * 0.7, y: box.y + box.height / 2 };
      await page.mouse.click(spot.x, spot.y);
      await page.waitForFunction(() => document.getElementById('p-wynik').dataset.epoki, null, { timeout: 10000 });
      const rate = await page.locator('#p-uczenie').textContent();
      const beta = await page.locator('#p-beta').textContent();
      const cell = page.url().match(/&punkt=(\d+)\/(\d+)\/(\d+)\/(\d+)\/(\d+)$/).slice(1).map(Number);
      const [z, x, y, i, j] = cell;
      assert.equal(Number(rate), (256 * y + i + 0.5) * 2 ** -(5 + z));
      assert.equal(Number(beta), (256 * x + j + 0.5) * 2 ** -(5 + z));
      const ring = await page.locator('.znacznik').boundingBox();
      const panel = await page.locator('#panel').boundingBox();
      const map = await page.locator('#mapa').boundingBox();
      const middle = { x: ring.x + ring.width / 2, y: ring.y + ring.height / 2 };
      assert.ok(middle.x < panel.x && middle.x >= map.x && middle.x <= map.x + map.width, 'the marker is not beside the panel');
      // The cell's centre on the screen, from its place in the square.
      const centre = await page.evaluate(({ px, py, zoom }) => {
        const m = window.atlasMap;
        return m.latLngToContainerPoint(m.unproject([px, py], zoom));
      }, { px: 256 * x + j + 0.5, py: 256 * y + i + 0.5, zoom: z });
      assert.ok(Math.abs(centre.x + map.x - middle.x) <= 1 && Math.abs(centre.y + map.y - middle.y) <= 1,
        `the marker at ${JSON.stringify(middle)}, the cell at ${JSON.stringify(centre)} in the map`);
      await page.waitForFunction(() => ['p-krzywa', 'p-powierzchnia']
        .every((id) => document.getElementById(id).complete && document.getElementById(id).naturalWidth > 0));
      await screen(page, 'panel');
      // A picture opens large with one click, and closes with another.
      await page.locator('#p-krzywa').click();
      await page.locator('#duzy').waitFor({ state: 'visible' });
      assert.ok((await page.locator('#duzy-obraz').boundingBox()).width > 2 * panel.width * 0.9);
      await screen(page, 'krzywa-duza');
      await page.locator('#duzy').click();
      await page.locator('#duzy').waitFor({ state: 'hidden' });

      // A reload in a browser that kept nothing: the same panel and marker,
      // and every tile from the store, none trained again.
      const address = page.url();
      const before = await counts(url);
      const fresh = await browser.newPage({ viewport: { width: 720, height: 480 } });
      watchProblems(fresh, problems);
      await fresh.goto(address);
      await fresh.waitForFunction(() => document.getElementById('p-wynik').dataset.epoki, null, { timeout: 10000 });
      await tilesLoaded(fresh);
      assert.equal(await fresh.locator('#p-uczenie').textContent(), rate);
      assert.equal(await fresh.locator('#p-beta').textContent(), beta);
      await fresh.locator('.znacznik').waitFor({ state: 'visible' });
      assert.deepEqual(await fresh.evaluate(() => [window.atlasMap.getZoom(), window.atlasMap.getCenter()]),
        await page.evaluate(() => [window.atlasMap.getZoom(), window.atlasMap.getCenter()]));
      const after = await counts(url);
      assert.equal(after.komorki, before.komorki, 'a reload trained cells again');
      assert.equal(after.policzone, before.policzone);
      assert.deepEqual(problems, []);
    } finally {
      await browser.close();
      await stopServer(server);
      rmSync(folder, { recursive: true, force: true });
    }
  });
