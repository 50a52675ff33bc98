// The atlas page in a real browser: Debian's chromium, driven headless by
// playwright-core (which brings no browser of its own), against a server
// this test starts on a free loopback port with a store of its own.
//   XOR_ATLAS, XOR_SWEEP: the programs; XOR_SCREENSHOT: where to save the
//   page as the README shows it (optional); XOR_VIEW_PICTURES: a folder for
//   the downloaded views rendered as PNG (optional, to look at).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, statSync, symlinkSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { chooseLimit, startBrowser, startServer, stopServer, sweep, tilesLoaded, watchProblems } from './atlas_helpers.mjs';

const LIMIT = 1000;

// The page as the README shows it: the first view, whole, a point's panel
// open on a pair that learns.
async function screenshot(browser, url, file) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await page.goto(url);
  await tilesLoaded(page);
  const box = await page.locator('#mapa').boundingBox();
  await page.mouse.click(box.x + box.width * 0.42, box.y + box.height * 0.3);
  await page.waitForFunction(() => ['p-krzywa', 'p-powierzchnia']
    .every((id) => document.getElementById(id).complete && document.getElementById(id).naturalWidth > 0),
  null, { timeout: 30000 });
  await tilesLoaded(page);
  await page.screenshot({ path: file });
  await page.close();
}

test('the page loads, zooms, tells a cell, and restores its view', { timeout: 600000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'xor-atlas-'));
  const { server, url } = await startServer(folder, LIMIT);
  const browser = await startBrowser();
  const problems = [];
  try {
    const page = await browser.newPage({ viewport: { width: 960, height: 640 } });
    watchProblems(page, problems);
    if (process.env.XOR_SCREENSHOT) {
      await screenshot(browser, url, process.env.XOR_SCREENSHOT);
    }

    await page.goto(`${url}#limit=${LIMIT}&z=2&u=0.75&b=5.5`);
    await tilesLoaded(page);
    const zoom = () => page.evaluate(() => window.atlasMap.getZoom());
    assert.equal(await zoom(), 2);

    // Three levels in with the wheel, one a notch: Chrome's 100 pixels on
    // Linux, Windows' 120, and a touchpad's small turn.
    const box = await page.locator('#mapa').boundingBox();
    const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(centre.x, centre.y);
    for (const [level, notch] of [[3, 100], [4, 120], [5, 30]]) {
      await page.mouse.wheel(0, -notch);
      await page.waitForFunction((z) => window.atlasMap.getZoom() === z, level, { timeout: 10000 });
      await page.waitForTimeout(400);
      assert.equal(await zoom(), level, `a notch of ${notch} pixels`);
    }
    await tilesLoaded(page);
    const ticks = await page.locator('#beta-os .znak span').allTextContents();
    assert.ok(ticks.length >= 3, `beta ticks: ${ticks}`);

    // Hover, then click the same cell.
    const spot = { x: centre.x + 37, y: centre.y - 23 };
    await page.mouse.move(spot.x, spot.y);
    await page.waitForFunction(() => document.getElementById('kursor').dataset.komorka, null, { timeout: 10000 });
    assert.match(await page.locator('#kursor').textContent(), /^współczynnik uczenia \S+, beta \S+: /);
    await page.mouse.click(spot.x, spot.y);
    await page.locator('#panel').waitFor({ state: 'visible' });
    await page.waitForFunction(() => document.getElementById('p-wynik').dataset.epoki, null, { timeout: 10000 });
    const rate = await page.locator('#p-uczenie').textContent();
    const beta = await page.locator('#p-beta').textContent();
    const epochs = await page.locator('#p-wynik').getAttribute('data-epoki');
    const state = await page.locator('#p-wynik').getAttribute('data-stan');
    const row = execFileSync(sweep, ['--csv', '--uczenie', rate, '--beta', beta, '--limit-epok', String(LIMIT)])
      .toString().trim().split('\n')[1];
    assert.equal(row, `${rate},${beta},${epochs},${state}`);
    await page.waitForFunction(() => ['p-krzywa', 'p-powierzchnia']
      .every((id) => document.getElementById(id).complete && document.getElementById(id).naturalWidth > 0),
    null, { timeout: 30000 });

    // Another limit: the open panel follows it; while the tiles of that limit
    // compute they are hatched, and the pointer over one says so rather than
    // show the old tile's values.
    const other = 10000;
    await chooseLimit(page, other);
    await page.waitForFunction((l) => document.getElementById('p-wynik').textContent !== '' &&
      document.getElementById('p-wynik').dataset.limit === String(l), other, { timeout: 60000 });
    const otherRow = execFileSync(sweep, ['--csv', '--uczenie', rate, '--beta', beta, '--limit-epok', String(other)])
      .toString().trim().split('\n')[1];
    assert.equal(otherRow, `${rate},${beta},${await page.locator('#p-wynik').getAttribute('data-epoki')},` +
      `${await page.locator('#p-wynik').getAttribute('data-stan')}`);
    await page.mouse.move(spot.x + 3, spot.y + 2);
    await page.waitForTimeout(100);
    const told = await page.locator('#kursor').textContent();
    const under = await page.evaluate(({ x, y }) => document.elementsFromPoint(x, y)
      .filter((e) => e.classList.contains('leaflet-tile') && [...e.querySelectorAll('img')]
        .some((i) => i.src.includes('/10000/')))
      .map((e) => ({ loaded: e.classList.contains('gotowy'),
        hatched: getComputedStyle(e).visibility !== 'hidden' &&
          getComputedStyle(e, '::after').backgroundImage.includes('repeating-linear-gradient') })), spot);
    for (const tile of under) {
      if (!tile.loaded) {
        assert.ok(tile.hatched, 'a tile still computing is not hatched');
        assert.match(told, /jeszcze się liczy/);
      }
    }
    await chooseLimit(page, LIMIT);
    await page.waitForFunction((l) => document.getElementById('p-wynik').dataset.limit === String(l),
      LIMIT, { timeout: 60000 });
    assert.equal(await page.locator('#p-wynik').getAttribute('data-epoki'), epochs);

    // The address holds the view: a reload shows the same.
    const before = await page.evaluate(() => [window.atlasMap.getZoom(), window.atlasMap.getCenter()]);
    const address = page.url();
    await page.goto('about:blank');
    await page.goto(address);
    await tilesLoaded(page);
    const after = await page.evaluate(() => [window.atlasMap.getZoom(), window.atlasMap.getCenter()]);
    assert.deepEqual(after, before);
    assert.equal(await page.locator('#limit').inputValue(), String(LIMIT));
    assert.deepEqual(problems, []);
  } finally {
    await browser.close();
    await stopServer(server);
    rmSync(folder, { recursive: true, force: true });
  }
});

// The CSV rows of a sweep, keyed by their pair.
function rowsByPair(csv) {
  const rows = new Map();
  for (const line of csv.trim().split('\n').slice(1)) {
    const [rate, beta] = line.split(',');
    rows.set(`${rate},${beta}`, line);
  }
  return rows;
}

// The two buttons that take a view away: the command shown, copied by its
// button and run as the README runs it (from a folder with build/xor_sweep,
// with --csv added for its rows), gives the view's cells, those of the tiles
// on the screen; the SVG downloaded is the one that command writes, and
// renders, the button busy until it is there. A view with ranges, and one
// so deep that its values are lists.
test('the view leaves as a sweep command and as an SVG', { timeout: 600000 }, async () => {
  const limit = 100; // quick cells: the sweep below trains the whole view
  const folder = mkdtempSync(join(tmpdir(), 'xor-atlas-'));
  const { server, url } = await startServer(folder, limit);
  const browser = await startBrowser();
  try {
    const context = await browser.newContext({ viewport: { width: 720, height: 480 }, acceptDownloads: true,
      permissions: ['clipboard-read', 'clipboard-write'] });
    const page = await context.newPage();
    const range = '[0-9.]+:[0-9.]+:[0-9.]+';
    const list = '[0-9.]+(,[0-9.]+)+';
    for (const [z, axis] of [[3, range], [36, list]]) {
      await page.goto(`${url}#limit=${limit}&z=${z}&u=0.75&b=5.5`);
      await page.waitForFunction((want) => window.atlasMap?.getZoom() === want, z);
      await tilesLoaded(page);

      await page.locator('#polecenie').click();
      await page.locator('#okno').waitFor({ state: 'visible' });
      await page.locator('#okno-kopiuj').click();
      await page.waitForFunction(() => document.getElementById('okno-kopiuj').textContent.startsWith('Skopiowano'));
      const command = await page.evaluate(() => navigator.clipboard.readText());
      assert.equal(command, await page.locator('#okno-tekst').textContent());
      const form = new RegExp(`^\\./build/xor_sweep --uczenie ${axis} --beta ${axis} --limit-epok ${limit} --svg widok\\.svg$`);
      assert.ok(form.test(command), `zoom ${z}: ${command.slice(0, 200)}...`);
      const run = mkdtempSync(join(folder, 'polecenie-'));
      mkdirSync(join(run, 'build'));
      symlinkSync(resolve(sweep), join(run, 'build', 'xor_sweep'));
      const sweepRows = rowsByPair(execFileSync('sh', ['-c', `${command} --csv`], { cwd: run, maxBuffer: 1 << 30 })
        .toString());
      await page.locator('#okno-zamknij').click();

      // The tiles on the screen: every one of their cells in view is the
      // command's, and the command has no cell that is not in view.
      const view = await page.evaluate(() => {
        const map = window.atlasMap;
        const size = map.getSize();
        const a = map.project(map.containerPointToLatLng([0, 0]));
        const b = map.project(map.containerPointToLatLng([size.x, size.y]));
        return { z: map.getZoom(), x0: a.x, y0: a.y, x1: b.x, y1: b.y };
      });
      const side = 256 * 2 ** view.z;
      const first = (v) => Math.max(0, Math.floor(v));
      const last = (v) => Math.min(side, Math.ceil(v)) - 1;
      const [c0, c1, r0, r1] = [first(view.x0), last(view.x1), first(view.y0), last(view.y1)];
      assert.equal(sweepRows.size, (c1 - c0 + 1) * (r1 - r0 + 1));
      let compared = 0;
      for (let ty = Math.floor(r0 / 256); ty <= Math.floor(r1 / 256); ty += 1) {
        for (let tx = Math.floor(c0 / 256); tx <= Math.floor(c1 / 256); tx += 1) {
          const answer = await fetch(`${url}kafelki/${limit}/${view.z}/${tx}/${ty}.csv`);
          assert.equal(answer.status, 200);
          const lines = (await answer.text()).trim().split('\n').slice(1);
          lines.forEach((line, k) => {
            const row = ty * 256 + Math.floor(k / 256);
            const column = tx * 256 + (k % 256);
            if (row >= r0 && row <= r1 && column >= c0 && column <= c1) {
              const [rate, beta] = line.split(',');
              assert.equal(sweepRows.get(`${rate},${beta}`), line);
              compared += 1;
            }
          });
        }
      }
      assert.equal(compared, sweepRows.size);

      await page.evaluate(() => {
        const button = document.getElementById('svg');
        // Each change of the attribute: set (it had none) or removed; the
        // second view is the same page, its address's hash changed.
        if (!window.svgStates) {
          new MutationObserver((changes) => changes.forEach((c) => window.svgStates.push(c.oldValue === null)))
            .observe(button, { attributes: true, attributeFilter: ['disabled'], attributeOldValue: true });
        }
        window.svgStates = [];
      });
      const [download] = await Promise.all([page.waitForEvent('download'), page.locator('#svg').click()]);
      assert.equal(download.suggestedFilename(), 'atlas-widok.svg');
      await page.waitForFunction(() => !document.getElementById('svg').disabled);
      assert.deepEqual(await page.evaluate(() => window.svgStates), [true, false], 'the button was not busy');
      const svgFile = join(run, 'pobrany.svg');
      await download.saveAs(svgFile);
      assert.ok(readFileSync(svgFile).equals(readFileSync(join(run, 'widok.svg'))),
        `zoom ${z}: the SVG downloaded is not the one the command writes`);
      execFileSync('xmllint', ['--noout', svgFile]);
      const png = join(run, 'pobrany.png');
      execFileSync('rsvg-convert', ['-o', png, svgFile]);
      assert.ok(statSync(png).size > 1000);
      if (process.env.XOR_VIEW_PICTURES) {
        copyFileSync(png, join(process.env.XOR_VIEW_PICTURES, `widok-${z}.png`));
      }
    }
  } finally {
    await browser.close();
    await stopServer(server);
    rmSync(folder, { recursive: true, force: true });
  }
});
