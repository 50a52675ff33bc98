// The atlas's tiles as the page asks for them: each first as its sketch
// (every fourth row and column of its cells, drawn enlarged), then whole;
// a watch on the server that says when it does not answer and asks again
// when it is back; and the line that tells how far the tiles in view are.
'use strict';

window.Atlas = window.Atlas || {};

(function tilesOfTheAtlas(Atlas) {
  const SIDE = 256;
  const CELLS = SIDE * SIDE;
  const SKETCH_CELLS = CELLS / 16;
  // What an img is given to stop loading, as Leaflet does.
  const EMPTY = 'data:image/gif;base64,R0lGODlhAQABAAD/ACwAAAAAAQABAAACADs=';
  const key = (c) => `${c.x}:${c.y}:${c.z}`;

  // Whether the server answers: on the first failure, /zdrowie is asked
  // every second until it does; the notice shows while it does not, and
  // what failed meanwhile is asked again once it does.
  function serverWatch(notice) {
    const again = new Set();
    let watching = false;
    const watch = {
      down: false,
      failed(retry) {
        again.add(retry);
        if (watching) {
          return;
        }
        watching = true;
        const look = async () => {
          let up = false;
          try {
            up = (await fetch('zdrowie', { cache: 'no-store' })).ok;
          } catch (e) {
            up = false;
          }
          watch.down = !up;
          notice.hidden = up;
          if (!up) {
            setTimeout(look, 1000);
            return;
          }
          watching = false;
          const waiting = [...again];
          again.clear();
          for (const f of waiting) {
            f();
          }
        };
        setTimeout(look, 300);
      },
    };
    return watch;
  }

  // A layer of tiles whose each is a box: its sketch while it computes,
  // then its whole image. `state` maps a tile's key to 'szkic' or 'gotowy'.
  const SketchLayer = L.GridLayer.extend({
    initialize(options) {
      L.GridLayer.prototype.initialize.call(this, options);
      this.state = new Map();
      // A tile left (zoomed or moved away) stops loading: the server then
      // drops what it trains for it.
      this.on('tileunload', (e) => {
        for (const img of [...e.tile.querySelectorAll('img'), ...(e.tile.loading ? [e.tile.loading] : [])]) {
          img.onload = null;
          img.onerror = null;
          img.src = EMPTY;
        }
        this.state.delete(key(e.coords));
      });
    },
    address(kind, c) {
      return `${kind}/${this.options.limit}/${c.z}/${c.x}/${c.y}.png`;
    },
    createTile(coords, done) {
      const box = document.createElement('div');
      const c = { x: coords.x, y: coords.y, z: coords.z };
      let told = false;
      const ready = () => {
        if (!told) {
          told = true;
          done(null, box);
        }
      };
      const stage = (kind, then) => {
        const img = new Image();
        img.alt = '';
        img.className = kind === 'szkice' ? 'szkic' : 'pelny';
        box.loading = img; // not in the box until it has come
        img.onload = () => {
          img.onload = null;
          img.onerror = null;
          box.loading = null;
          then(img);
        };
        img.onerror = () => {
          box.classList.add('bez-odpowiedzi');
          this.options.watch.failed(() => {
            if (box.isConnected) {
              box.classList.remove('bez-odpowiedzi');
              img.src = this.address(kind, c);
            }
          });
        };
        img.src = this.address(kind, c);
      };
      stage('szkice', (sketch) => {
        if (this.state.get(key(c)) !== 'gotowy') {
          box.append(sketch);
          this.state.set(key(c), 'szkic');
          ready();
          this.fire('stage', { coords: c });
        }
        stage('kafelki', (whole) => {
          box.append(whole);
          sketch.remove();
          this.state.set(key(c), 'gotowy');
          box.classList.add('gotowy');
          ready();
          this.fire('stage', { coords: c });
        });
      });
      return box;
    },
  });

  // The tiles in view at the zoom shown, within the square.
  function tilesInView(map) {
    const z = map.getZoom();
    const bounds = map.getPixelBounds();
    const last = 2 ** z - 1;
    const clamp = (v) => Math.min(last, Math.max(0, v));
    const tiles = [];
    const x0 = clamp(Math.floor(bounds.min.x / SIDE));
    const x1 = clamp(Math.floor((bounds.max.x - 1) / SIDE));
    const y0 = clamp(Math.floor(bounds.min.y / SIDE));
    const y1 = clamp(Math.floor((bounds.max.y - 1) / SIDE));
    for (let y = y0; y <= y1; y += 1) {
      for (let x = x0; x <= x1; x += 1) {
        tiles.push({ x, y, z });
      }
    }
    return tiles;
  }

  // Seconds as the sweep's line gives them, in minutes past two.
  function duration(s) {
    if (s < 120) {
      return `${Math.max(1, Math.round(s))} s`;
    }
    if (s < 7200) {
      return `${Math.round(s / 60)} min`;
    }
    return `${(s / 3600).toFixed(1).replace('.', ',')} h`;
  }

  // The progress line: tiles of the view whole (and sketched) of all, the
  // seconds since the view began to compute, and the time left, estimated
  // from the cells the server has trained meanwhile, as xor_sweep's line
  // estimates it.
  function progressLine(map, layer, line, watch) {
    let began = null; // when the view began to wait, and the server's cells then
    let latest = null;
    let timer = 0;
    async function counts() {
      try {
        return await (await fetch('liczniki.json', { cache: 'no-store' })).json();
      } catch (e) {
        return null;
      }
    }
    let busy = false;
    let again = false;
    async function update() {
      if (busy) {
        again = true;
        return;
      }
      busy = true;
      try {
        await redraw();
      } finally {
        busy = false;
      }
      if (again) {
        again = false;
        update();
      }
    }
    async function redraw() {
      clearTimeout(timer);
      const tiles = tilesInView(map);
      const whole = tiles.filter((c) => layer.state.get(key(c)) === 'gotowy').length;
      const sketched = tiles.filter((c) => layer.state.has(key(c))).length;
      const left = (tiles.length - whole) * CELLS - (sketched - whole) * SKETCH_CELLS;
      line.dataset.gotowe = String(whole);
      line.dataset.szkice = String(sketched);
      line.dataset.wszystkie = String(tiles.length);
      if (left === 0) {
        began = null;
        delete line.dataset.zostalo;
        line.textContent = `Kafelki w widoku: gotowe wszystkie (${tiles.length}).`;
        line.classList.remove('liczy');
        return;
      }
      line.classList.add('liczy');
      const now = performance.now();
      const c = watch.down ? null : await counts();
      if (c && !began) {
        began = { at: now, cells: c.komorki };
      }
      if (c) {
        latest = c;
      }
      const seconds = began ? (now - began.at) / 1000 : 0;
      const done = c && began ? c.komorki - began.cells : 0;
      let text = `Kafelki w widoku: gotowe ${whole} z ${tiles.length}` +
        (sketched > whole ? `, szkice ${sketched}` : '') + `; ${duration(seconds)}`;
      if (done > 0 && seconds > 0.5) {
        const rest = (seconds * left) / done;
        line.dataset.zostalo = String(Math.round(rest));
        text += `, zostało około ${duration(rest)}`;
      }
      line.textContent = `${text}.`;
      timer = setTimeout(update, 1000);
    }
    layer.on('stage loading', update);
    map.on('moveend zoomend', update);
    update(); // the layer began loading before this line was made
    return { update, counts: () => latest };
  }

  Atlas.serverWatch = serverWatch;
  Atlas.SketchLayer = SketchLayer;
  Atlas.tilesInView = tilesInView;
  Atlas.progressLine = progressLine;
  Atlas.duration = duration;
  // "N kafelków" with the word as Polish declines it.
  Atlas.tiles = (n) => {
    const few = n % 10 >= 2 && n % 10 <= 4 && (n % 100 < 12 || n % 100 > 14);
    return `${n} ${n === 1 ? 'kafelek' : few ? 'kafelki' : 'kafelków'}`;
  };
}(window.Atlas));
