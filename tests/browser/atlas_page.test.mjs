// The atlas page in a real browser: Debian's chromium, driven headless by
// playwright-core (which brings no browser of its own), against a server
// this test starts on a free loopback port with a store of its own.
//   XOR_ATLAS, XOR_SWEEP: the programs; XOR_SCREENSHOT: where to save the
//   page as the README shows it (optional).
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const atlas = process.env.XOR_ATLAS ?? 'build/xor_atlas';
const sweep = process.env.XOR_SWEEP ?? 'build/xor_sweep';
const LIMIT = 1000;

function startServer(folder) {
  const server = spawn(atlas, ['--port', '0', '--limit-epok', String(LIMIT), '--pamiec',
    join(folder, 'kafelki.sqlite')], { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        resolve({ server, url: m[0] });
      }
    });
    server.on('exit', (code) => reject(new Error(`xor_atlas ended with ${code}: ${text}`)));
  });
}

// Every tile in the map's panes loaded.
async function tilesLoaded(page) {
  await page.waitForFunction(() => {
    const tiles = [...document.querySelectorAll('.leaflet-tile-container img')];
    return tiles.length > 0 && tiles.every((t) => t.complete && t.naturalWidth === 256) &&
      document.querySelectorAll('.leaflet-tile-container img:not(.leaflet-tile-loaded)').length === 0;
  }, null, { timeout: 240000, polling: 200 });
}

test('the page loads, zooms, tells a cell, and restores its view', { timeout: 600000 }, async () => {
  const folder = mkdtempSync(join(tmpdir(), 'xor-atlas-'));
  const { server, url } = await startServer(folder);
  const args = ['--no-proxy-server', '--disable-gpu'];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox'); // root may not use the sandbox
  }
  const browser = await chromium.launch({ executablePath: execFileSync('sh', ['-c', 'command -v chromium'])
    .toString().trim(), headless: true, args });
  const problems = [];
  try {
    const page = await browser.newPage({ viewport: { width: 960, height: 640 } });
    page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
    page.on('pageerror', (e) => problems.push(`page: ${e.message}`));
    // A tile Leaflet gives up on while zooming is aborted by design.
    page.on('requestfailed', (r) => {
      if (r.failure()?.errorText !== 'net::ERR_ABORTED') problems.push(`failed: ${r.url()} ${r.failure()?.errorText}`);
    });
    page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()}: ${r.url()}`); });

    await page.goto(`${url}#limit=${LIMIT}&z=2&u=0.75&b=5.5`);
    await tilesLoaded(page);
    const zoom = () => page.evaluate(() => window.atlasMap.getZoom());
    assert.equal(await zoom(), 2);

    // Three levels in with the wheel, each a small turn.
    const box = await page.locator('#mapa').boundingBox();
    const centre = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    await page.mouse.move(centre.x, centre.y);
    for (let level = 3; level <= 5; level += 1) {
      await page.mouse.wheel(0, -50);
      await page.waitForFunction((z) => window.atlasMap.getZoom() === z, level, { timeout: 10000 });
      await page.waitForTimeout(400);
    }
    assert.equal(await zoom(), 5);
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
    if (process.env.XOR_SCREENSHOT) {
      await page.screenshot({ path: process.env.XOR_SCREENSHOT });
    }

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
    const ended = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
    const asked = Date.now();
    server.kill('SIGTERM');
    const { code } = await ended;
    assert.equal(code, 0);
    assert.ok(Date.now() - asked < 2000, 'the server takes more than a second to stop');
    rmSync(folder, { recursive: true, force: true });
  }
});
