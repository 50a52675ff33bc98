// The atlas's server under load, on loopback only: 50 clients ask 2,000
// tiles among 40, every other one abandoned a moment after it is asked,
// while a health request goes every 50 ms. Every answer must be a whole PNG,
// the same bytes each time for a tile; the health answers within 100 ms;
// the server's peak memory under 300 MB. Then, for 6 s, 260 clients that
// never read their answers, each asking 20 CSV tiles at once, and 12 views
// of 2048 x 2048 cells: the health must stay answered (within a second) and
// the memory under the same bound. Bounded in requests and in time: it stops
// by itself. XOR_ATLAS names the server (default build/xor_atlas).
import { spawn } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const atlas = process.env.XOR_ATLAS ?? 'build/xor_atlas';
const CLIENTS = 50;
const REQUESTS = 2000;
const HOST = '127.0.0.1';
const deadline = setTimeout(() => fail('ran past its 400 s'), 400000);

function fail(why) {
  console.error(`atlas_load: ${why}`);
  process.exit(1);
}

// A fixed sequence, so that every run asks the same.
let seed = 12345;
const random = () => {
  seed = (seed * 1103515245 + 12345) % 2147483648;
  return seed / 2147483648;
};

const folder = mkdtempSync(join(tmpdir(), 'xor-atlas-load-'));
const server = spawn(atlas, ['--port', '0', '--limit-epok', '100', '--pamiec', join(folder, 'k.sqlite')],
  { stdio: ['ignore', 'pipe', 'inherit'] });
const port = await new Promise((resolve) => {
  let text = '';
  server.stdout.on('data', (d) => {
    text += d;
    const m = text.match(/http:\/\/127\.0\.0\.1:(\d+)\//);
    if (m) resolve(Number(m[1]));
  });
  server.on('exit', (code) => fail(`the server ended with ${code}`));
});

// One request on a connection of its own; the answer's status and body,
// or nothing when `abandon` ms after asking the client goes away.
function ask(path, abandon = -1) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, HOST);
    const chunks = [];
    socket.on('connect', () => {
      socket.write(`GET ${path} HTTP/1.1\r\nHost: ${HOST}\r\nConnection: close\r\n\r\n`);
      if (abandon >= 0) {
        setTimeout(() => { socket.destroy(); resolve(null); }, abandon);
      }
    });
    socket.on('data', (d) => chunks.push(d));
    socket.on('error', (e) => (abandon >= 0 ? resolve(null) : reject(e)));
    socket.on('end', () => {
      const all = Buffer.concat(chunks);
      const split = all.indexOf('\r\n\r\n');
      const head = all.subarray(0, split).toString();
      const length = Number(/Content-Length: (\d+)/.exec(head)?.[1]);
      resolve({ status: Number(head.slice(9, 12)), body: all.subarray(split + 4), length });
    });
  });
}

let slowest = 0;
let healthChecks = 0;
let running = true;
const health = (async () => {
  while (running) {
    const start = performance.now();
    const a = await ask('/zdrowie');
    slowest = Math.max(slowest, performance.now() - start);
    healthChecks += 1;
    if (a.status !== 200 || a.body.toString() !== 'ok\n') fail('a health request was not answered ok');
    await new Promise((r) => setTimeout(r, 50));
  }
})();

const tiles = [];
for (let y = 0; y < 5; y += 1) for (let x = 0; x < 8; x += 1) tiles.push(`/kafelki/100/3/${x}/${y}.png`);
const seen = new Map();
let next = 0;
let answered = 0;
let abandoned = 0;
const started = performance.now();
await Promise.all(Array.from({ length: CLIENTS }, async () => {
  while (next < REQUESTS) {
    const k = next;
    next += 1;
    const path = tiles[Math.floor(random() * tiles.length)];
    if (k % 2 === 1) {
      await ask(path, Math.floor(random() * 300));
      abandoned += 1;
      continue;
    }
    const a = await ask(path);
    if (a.status !== 200 || a.body.length !== a.length || a.body.subarray(1, 4).toString() !== 'PNG') {
      fail(`${path}: status ${a.status}, ${a.body.length} of ${a.length} bytes`);
    }
    const digest = createHash('sha256').update(a.body).digest('hex');
    if (seen.has(path) && seen.get(path) !== digest) fail(`${path}: two different answers`);
    seen.set(path, digest);
    answered += 1;
  }
}));
running = false;
await health;

// Clients that ask and never read: each may hold one answer in the server,
// and all together only as much as its budget for answers allows.
const idle = [];
const pipelined = 'GET /kafelki/100/0/0/0.csv HTTP/1.1\r\nHost: x\r\n\r\n'.repeat(20);
for (let k = 0; k < 272; k += 1) {
  const socket = net.connect(port, HOST);
  socket.on('error', () => {});
  socket.on('connect', () => {
    socket.pause();
    socket.write(k < 260 ? pipelined
      : `GET /widok/100/13/${2048 * k}/70000/2048/2048.svg HTTP/1.1\r\nHost: x\r\n\r\n`);
  });
  idle.push(socket);
}
let slowestBusy = 0;
for (const end = performance.now() + 6000; performance.now() < end;) {
  const start = performance.now();
  const a = await ask('/zdrowie');
  slowestBusy = Math.max(slowestBusy, performance.now() - start);
  if (a.status !== 200) fail(`with clients that do not read, a health request got ${a.status}`);
  await new Promise((r) => setTimeout(r, 200));
}
for (const socket of idle) socket.destroy();
const peak = Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${server.pid}/status`, 'utf8'))[1]) / 1024;
server.removeAllListeners('exit');
server.kill('SIGTERM');
await new Promise((r) => server.on('exit', r));
rmSync(folder, { recursive: true, force: true });
clearTimeout(deadline);

const seconds = (performance.now() - started) / 1000;
console.log(`${answered} tiles answered, ${abandoned} abandoned, ${seen.size} distinct, in ${seconds.toFixed(1)} s`);
console.log(`health: ${healthChecks} requests, the slowest ${slowest.toFixed(1)} ms`);
console.log(`health with 272 clients not reading: the slowest ${slowestBusy.toFixed(1)} ms`);
console.log(`server's peak memory: ${peak.toFixed(1)} MB`);
if (slowest >= 100) fail('a health request took 100 ms or more');
if (slowestBusy >= 1000) fail('with clients not reading, a health request took a second or more');
if (peak >= 300) fail('the server used 300 MB or more');
