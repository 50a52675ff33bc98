// Seconds from opening the atlas's page to its first screen of sketches
// and to its first complete screen of tiles (1280 x 800), all cores, a fresh store: at the starting view and at
// a deep zoom on the ragged edge of training, for each limit given (default
// 10000), with the server's processor time and the load average of the
// minute before each figure. Debian's chromium through playwright-core
// (tests/browser's node_modules), loopback only.
//   node bench/atlas_screen.mjs [LIMIT ...]
//   XOR_ATLAS: the server (default build/xor_atlas).
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import { loadavg, tmpdir } from 'node:os';
import { join } from 'node:path';

const require = createRequire(new URL('../tests/browser/package.json', import.meta.url));
const { chromium } = require('playwright-core');
const atlas = process.env.XOR_ATLAS ?? 'build/xor_atlas';

async function screen(limit, hash) {
  const folder = mkdtempSync(join(tmpdir(), 'xor-atlas-bench-'));
  const server = spawn(atlas, ['--port', '0', '--limit-epok', String(limit), '--pamiec', join(folder, 'k.sqlite')],
    { stdio: ['ignore', 'pipe', 'inherit'] });
  const url = await new Promise((resolve) => {
    let text = '';
    server.stdout.on('data', (d) => {
      text += d;
      const m = text.match(/http:\/\/127\.0\.0\.1:\d+\//);
      if (m) resolve(m[0]);
    });
  });
  const args = ['--no-proxy-server', '--disable-gpu'];
  if (process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({
    executablePath: execFileSync('sh', ['-c', 'command -v chromium']).toString().trim(), args,
  });
  const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  const start = performance.now();
  await page.goto(url + hash);
  // The page's progress line counts the tiles in view, sketched and whole.
  const every = (what) => page.waitForFunction((w) => {
    const line = document.getElementById('postep');
    return line && Number(line.dataset.wszystkie) > 0 && line.dataset[w] === line.dataset.wszystkie;
  }, what, { timeout: 600000, polling: 50 });
  await every('szkice');
  const sketched = (performance.now() - start) / 1000;
  await every('gotowe');
  const seconds = (performance.now() - start) / 1000;
  const count = Number(await page.locator('#postep').getAttribute('data-wszystkie'));
  // The server's processor time (user and system, in clock ticks of 1/100
  // s), which says what an otherwise idle machine would take.
  const fields = readFileSync(`/proc/${server.pid}/stat`, 'utf8').split(') ')[1].split(' ');
  const cpu = (Number(fields[11]) + Number(fields[12])) / 100;
  await browser.close();
  server.kill('SIGTERM');
  await new Promise((r) => server.on('exit', r));
  rmSync(folder, { recursive: true, force: true });
  return { sketched, seconds, count, cpu };
}

const limits = process.argv.length > 2 ? process.argv.slice(2).map(Number) : [10000];
for (const limit of limits) {
  for (const [name, hash] of [
    ['starting view', `#limit=${limit}`],
    ['deep zoom (zoom 30, rate 0.75, beta 5.5)', `#limit=${limit}&z=30&u=0.75&b=5.5`],
    ['2^-36 of the starting view (zoom 37, same point)', `#limit=${limit}&z=37&u=0.75&b=5.5`],
  ]) {
    const { sketched, seconds, count, cpu } = await screen(limit, hash);
    console.log(`limit ${limit}, ${name}: ${count} tiles sketched in ${sketched.toFixed(2)} s, whole in ${seconds.toFixed(2)} s, ` +
      `${cpu.toFixed(1)} s of processor time (load average ${loadavg()[0].toFixed(1)})`);
  }
}
