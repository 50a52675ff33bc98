// What the browser tests share: a server on a free loopback port with a
// store of its own, Debian's chromium, and waits on the page.
import assert from 'node:assert/strict';
import { spawn, execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const atlas = process.env.XOR_ATLAS ?? 'build/xor_atlas';
export const sweep = process.env.XOR_SWEEP ?? 'build/xor_sweep';

// `port` 0 takes any free one; `threads`, when given, is --watki.
export function startServer(folder, limit, { port = 0, threads } = {}) {
  const args = ['--port', String(port), '--limit-epok', String(limit), '--pamiec',
    join(folder, 'kafelki.sqlite')];
  if (threads) {
    args.push('--watki', String(threads));
  }
  const server = spawn(atlas, args, { stdio: ['ignore', 'pipe', 'inherit'] });
  return new Promise((resolve, reject) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
      if (m) {
        resolve({ server, url: m[0], port: Number(m[1]) });
      }
    });
    server.on('exit', (code) => reject(new Error(`xor_atlas ended with ${code}: ${text}`)));
  });
}

// Every tile in view whole, as the page's progress line counts them, and
// every one of their images decoded.
export async function tilesLoaded(page, timeout = 240000) {
  await page.waitForFunction(() => {
    const line = document.getElementById('postep');
    const tiles = [...document.querySelectorAll('.leaflet-tile.gotowy img.pelny')];
    return line && Number(line.dataset.wszystkie) > 0 && line.dataset.gotowe === line.dataset.wszystkie &&
      tiles.every((t) => t.complete && t.naturalWidth === 256);
  }, null, { timeout, polling: 200 });
}

export function startBrowser() {
  const args = ['--no-proxy-server', '--disable-gpu'];
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox'); // root may not use the sandbox
  }
  return chromium.launch({ executablePath: execFileSync('sh', ['-c', 'command -v chromium'])
    .toString().trim(), headless: true, args });
}

// SIGTERM ends the server at once and cleanly.
export async function stopServer(server) {
  const ended = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  const asked = Date.now();
  server.kill('SIGTERM');
  const { code } = await ended;
  assert.equal(code, 0);
  assert.ok(Date.now() - asked < 2000, 'the server takes more than a second to stop');
}

// What went wrong on the page: console errors, failed requests (but those
// Leaflet aborts while zooming, by design) and answers of 4xx or 5xx.
export function watchProblems(page, problems) {
  page.on('console', (m) => { if (m.type() === 'error') problems.push(`console: ${m.text()}`); });
  page.on('pageerror', (e) => problems.push(`page: ${e.message}`));
  page.on('requestfailed', (r) => {
    if (r.failure()?.errorText !== 'net::ERR_ABORTED') problems.push(`failed: ${r.url()} ${r.failure()?.errorText}`);
  });
  page.on('response', (r) => { if (r.status() >= 400) problems.push(`${r.status()}: ${r.url()}`); });
}

// Chooses a limit as a user would: a view that the page thinks will take a
// minute or more (a loaded machine measures fewer epochs a second) is asked
// about first, and the answer is yes.
export async function chooseLimit(page, limit) {
  await page.selectOption('#limit', String(limit));
  await page.waitForFunction((l) => !document.getElementById('pytanie').hidden ||
    document.getElementById('limit').value === String(l), limit);
  if (await page.locator('#pytanie').isVisible()) {
    await page.locator('#pytanie-tak').click();
  }
  assert.equal(await page.locator('#limit').inputValue(), String(limit));
}
