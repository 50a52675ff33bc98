// The atlas page: Leaflet shows the server's tiles in a plane of map units
// where one unit is one pixel at zoom 0; beta = x / 32 and the learning
// rate = y / 32 (y going down), so zoom 0 is one tile of [0, 8) x [0, 8).
'use strict';

(async function atlas() {
  const SIDE = 256;
  const UNITS = 32; // map units per unit of rate or beta
  const settings = await (await fetch('ustawienia.json')).json();
  const square = L.latLngBounds([0, 0], [-SIDE, SIDE]);

  // The view in the page's address: #limit=L&z=Z&u=RATE&b=BETA.
  function readAddress() {
    const p = new URLSearchParams(location.hash.slice(1));
    const limit = Number(p.get('limit'));
    const z = Number(p.get('z'));
    const u = Number(p.get('u'));
    const b = Number(p.get('b'));
    return {
      limit: settings.limity.includes(limit) ? limit : settings.limit,
      view: p.has('z') && Number.isInteger(z) && z >= 0 && z <= settings.glebia &&
        Number.isFinite(u) && Number.isFinite(b) ? { z, u, b } : null,
    };
  }
  const start = readAddress();
  let limit = start.limit;

  const map = L.map('mapa', {
    crs: L.CRS.Simple, minZoom: 0, maxZoom: settings.glebia, zoomSnap: 1, zoomDelta: 1,
    attributionControl: false, maxBounds: square.pad(0.5), maxBoundsViscosity: 0.8,
  });
  const tiles = L.tileLayer('kafelki/{limit}/{z}/{x}/{y}.png', {
    tileSize: SIDE, noWrap: true, bounds: square, minZoom: 0, maxZoom: settings.glebia,
    maxNativeZoom: settings.glebia, limit, keepBuffer: 1,
  }).addTo(map);
  // Tiles asked for and not yet there, by Leaflet's key "x:y:z": drawn
  // hatched (atlas.css), and a pointer over one is told that it computes.
  const pending = new Set();
  const tileKey = (c) => `${c.x}:${c.y}:${c.z}`;
  tiles.on('tileloadstart', (e) => pending.add(tileKey(e.coords)));
  tiles.on('tileload tileerror tileunload', (e) => pending.delete(tileKey(e.coords)));
  // The square's edge, which white (stalled) cells would otherwise blur.
  L.rectangle(square, { fill: false, weight: 1, color: '#777', interactive: false }).addTo(map);
  if (start.view) {
    map.setView([-start.view.u * UNITS, start.view.b * UNITS], start.view.z, { animate: false });
  } else {
    map.fitBounds(square);
  }

  const select = document.getElementById('limit');
  for (const l of settings.limity) {
    select.add(new Option(l.toLocaleString('pl-PL'), String(l), l === limit, l === limit));
  }
  select.addEventListener('change', () => {
    limit = Number(select.value);
    tiles.options.limit = limit;
    tiles.redraw();
    drawLegend();
    writeAddress();
    if (!panel.hidden && shown) {
      showPoint(shown);
    }
  });

  function writeAddress() {
    const c = map.getCenter();
    const hash = `#limit=${limit}&z=${map.getZoom()}&u=${-c.lat / UNITS}&b=${c.lng / UNITS}`;
    history.replaceState(null, '', hash);
  }
  map.on('moveend zoomend', writeAddress);
  // A link pasted into this very tab changes only the address's hash.
  window.addEventListener('hashchange', () => {
    const asked = readAddress();
    if (asked.limit !== limit) {
      select.value = String(asked.limit);
      select.dispatchEvent(new Event('change'));
    }
    if (asked.view) {
      map.setView([-asked.view.u * UNITS, asked.view.b * UNITS], asked.view.z, { animate: false });
    }
  });

  // Axes: ticks every 2^(2-z), 128 pixels apart, each an exact binary
  // fraction written in the shortest form that reads back as it.
  function drawAxis(element, horizontal) {
    const z = map.getZoom();
    const size = map.getSize();
    const step = 2 ** (2 - z);
    const length = horizontal ? size.x : size.y;
    const at = (px) => {
      const ll = map.containerPointToLatLng(horizontal ? [px, 0] : [0, px]);
      return horizontal ? ll.lng / UNITS : -ll.lat / UNITS;
    };
    const from = Math.max(0, Math.ceil(at(0) / step));
    const to = Math.min(8 / step, Math.floor(at(length) / step));
    const parts = [];
    for (let m = from; m <= to && parts.length < 64; m += 1) {
      const value = m * step;
      const point = map.latLngToContainerPoint(horizontal ? [0, value * UNITS] : [-value * UNITS, 0]);
      const px = horizontal ? point.x : point.y;
      parts.push(`<div class="znak" data-m="${m}" style="${horizontal ? 'left' : 'top'}:${px.toFixed(1)}px">` +
        `<span>${String(value)}</span></div>`);
    }
    element.innerHTML = parts.join('');
  }
  const betaAxis = document.getElementById('beta-os');
  const rateAxis = document.getElementById('uczenie-os');
  const main = document.querySelector('main');
  let rateAxisWidth = 78;
  function drawAxes() {
    drawAxis(rateAxis, false);
    // Deep in, the rates' labels grow to 18 digits: the axis widens (by an
    // even number of pixels, so that the map keeps its very centre) rather
    // than cut them off.
    const labels = [...rateAxis.querySelectorAll('span')].map((s) => s.offsetWidth);
    const width = Math.max(78, 2 * Math.ceil((Math.max(0, ...labels) + 16) / 2));
    if (width !== rateAxisWidth) {
      rateAxisWidth = width;
      main.style.setProperty('--pion', `${width}px`);
      map.invalidateSize({ animate: false });
      drawAxis(rateAxis, false);
    }
    drawAxis(betaAxis, true);
    // Deep in, the betas' labels are wider than the 128 pixels between
    // ticks: only every second (fourth...) tick keeps its label.
    const spans = [...betaAxis.querySelectorAll('span')];
    const widest = Math.max(0, ...spans.map((s) => s.offsetWidth));
    const stride = 2 ** Math.ceil(Math.log2(Math.max(1, (widest + 24) / 128)));
    for (const span of spans) {
      span.hidden = Number(span.parentElement.dataset.m) % stride !== 0;
    }
  }
  map.on('move zoomend resize viewreset', drawAxes);

  // A scale bar: half a tick step, 64 pixels.
  const Scale = L.Control.extend({
    options: { position: 'bottomleft' },
    onAdd() {
      this.box = L.DomUtil.create('div', 'skala-atlasu');
      map.on('zoomend', () => this.update());
      this.update();
      return this.box;
    },
    update() {
      const z = map.getZoom();
      const value = 2 ** (1 - z);
      // Past a few decimals the power of two says it more plainly.
      const text = z <= 8 ? String(value) : `2<sup>${1 - z}</sup> ≈ ${value.toPrecision(3)}`;
      this.box.innerHTML = `<div style="width:64px"></div>${text} (64 piksele)`;
    },
  });
  new Scale().addTo(map);

  const legend = document.getElementById('legenda');
  function drawLegend() {
    const stops = settings.skala.map((c, k) => `${c} ${(100 * k) / (settings.skala.length - 1)}%`);
    const middle = Math.round(Math.sqrt(limit));
    const swatch = (colour, text) =>
      `<div><span class="stan" style="background:${colour}"></span>${text}</div>`;
    legend.innerHTML = '<div>nauczona w epoce (skala logarytmiczna)</div>' +
      `<div class="pasek" style="background:linear-gradient(to right, ${stops.join(', ')})"></div>` +
      `<div class="podpisy"><span>1</span><span>${middle.toLocaleString('pl-PL')}</span>` +
      `<span>${limit.toLocaleString('pl-PL')}</span></div>` +
      swatch(settings.stany.limit, `limit: nie nauczona w ciągu ${limit.toLocaleString('pl-PL')} ${limit === 1 ? 'epoki' : 'epok'}`) +
      swatch(settings.stany.nan, 'nan: wyjścia przestały być liczbami') +
      swatch(settings.stany.zastoj, 'zastój: wagi przestały się zmieniać') +
      '<div><span class="stan liczy"></span>kafelek jeszcze się liczy</div>';
  }

  // The cell under a point of the map at the zoom shown: its tile and its
  // row and column there; nothing outside the square.
  function cellAt(latlng) {
    const z = map.getZoom();
    const p = map.project(latlng, z);
    const col = Math.floor(p.x);
    const row = Math.floor(p.y);
    const side = SIDE * 2 ** z;
    if (col < 0 || row < 0 || col >= side || row >= side) {
      return null;
    }
    const x = Math.floor(col / SIDE);
    const y = Math.floor(row / SIDE);
    return { z, x, y, i: row - y * SIDE, j: col - x * SIDE };
  }
  const cellPath = (c) => `${limit}/${c.z}/${c.x}/${c.y}/${c.i}/${c.j}`;
  async function point(c) {
    const answer = await fetch(`punkt/${cellPath(c)}.json`);
    return answer.json();
  }
  function outcome(p) {
    switch (p.stan) {
      case 'nauczona': return `nauczona w epoce ${p.epoki}`;
      case 'limit': return `limit: nie nauczona w ciągu ${p.epoki} ${p.epoki === 1 ? 'epoki' : 'epok'}`;
      case 'nan': return `nan: wyjścia przestały być liczbami w epoce ${p.epoki}`;
      default: return `zastój: wagi przestały się zmieniać w epoce ${p.epoki}`;
    }
  }

  const computing = (c) => pending.has(tileKey(c));
  const kComputing = 'Ten kafelek jeszcze się liczy…';
  const cursor = document.getElementById('kursor');
  let hovered = '';
  let hoverTimer = 0;
  map.on('mousemove', (e) => {
    const c = cellAt(e.latlng);
    const key = c ? cellPath(c) : '';
    if (key === hovered) {
      return;
    }
    hovered = key;
    clearTimeout(hoverTimer);
    if (!c) {
      cursor.textContent = 'Poza mapą.';
      return;
    }
    if (computing(c)) {
      cursor.textContent = kComputing;
      delete cursor.dataset.komorka;
      hovered = '';
      return;
    }
    hoverTimer = setTimeout(async () => {
      const p = await point(c);
      if (hovered === key) {
        cursor.textContent = `współczynnik uczenia ${p.wsp_ucz}, beta ${p.beta}: ${outcome(p)}`;
        cursor.dataset.komorka = key;
      }
    }, 60);
  });

  const panel = document.getElementById('panel');
  let shown = null; // the cell the panel shows, for a change of limit
  map.on('click', (e) => {
    const c = cellAt(e.latlng);
    if (!c) {
      return;
    }
    if (computing(c)) {
      cursor.textContent = `${kComputing} Kliknij ponownie, gdy będzie gotowy.`;
      return;
    }
    showPoint(c);
  });
  async function showPoint(c) {
    shown = c;
    const asked = limit;
    const p = await point(c);
    if (shown !== c || asked !== limit) {
      return; // another point or limit was asked for meanwhile
    }
    document.getElementById('p-uczenie').textContent = p.wsp_ucz;
    document.getElementById('p-beta').textContent = p.beta;
    const result = document.getElementById('p-wynik');
    result.textContent = outcome(p);
    result.dataset.epoki = String(p.epoki);
    result.dataset.stan = p.stan;
    result.dataset.limit = String(asked);
    document.getElementById('p-polecenie').textContent = p.polecenie;
    for (const [id, kind] of [['p-krzywa', 'krzywa'], ['p-powierzchnia', 'powierzchnia']]) {
      const address = `${kind}/${cellPath(c)}.svg`;
      document.getElementById(id).src = address;
      document.getElementById(`${id}-duza`).href = address;
    }
    panel.hidden = false;
  }
  document.getElementById('zamknij').addEventListener('click', () => { panel.hidden = true; });

  // The cells in view at the zoom shown, within the square.
  function viewCells() {
    const z = map.getZoom();
    const side = SIDE * 2 ** z;
    const size = map.getSize();
    const a = map.project(map.containerPointToLatLng([0, 0]), z);
    const b = map.project(map.containerPointToLatLng([size.x, size.y]), z);
    const clamp = (v) => Math.min(side, Math.max(0, v));
    const column = clamp(Math.floor(a.x));
    const row = clamp(Math.floor(a.y));
    return {
      z, column, row,
      columns: Math.min(2048, clamp(Math.ceil(b.x)) - column),
      rows: Math.min(2048, clamp(Math.ceil(b.y)) - row),
    };
  }

  // (2k + 1) 2^-(6+z), the value of cell k, exactly in decimal.
  function exactValue(numerator, shift) {
    const digits = (BigInt(numerator) * 5n ** BigInt(shift)).toString().padStart(shift + 1, '0');
    const whole = digits.slice(0, digits.length - shift);
    const fraction = digits.slice(digits.length - shift).replace(/0+$/, '');
    return fraction ? `${whole}.${fraction}` : whole;
  }
  const significant = (text) => text.replace('.', '').replace(/^0+/, '').length;
  // One axis for xor_sweep: OD:DO:KROK where the sweep can read it exactly
  // (at most 18 significant digits), otherwise every value in shortest form.
  function axisText(first, count, z) {
    const from = exactValue(2 * first + 1, 6 + z);
    const to = exactValue(2 * (first + count - 1) + 1, 6 + z);
    const step = exactValue(2, 6 + z);
    if (Math.max(significant(from), significant(to), significant(step)) <= 18) {
      return count === 1 ? from : `${from}:${to}:${step}`;
    }
    const values = [];
    for (let k = 0; k < count; k += 1) {
      values.push(String((first + k + 0.5) * 2 ** -(5 + z)));
    }
    return values.join(',');
  }

  const dialog = document.getElementById('okno');
  document.getElementById('polecenie').addEventListener('click', () => {
    const v = viewCells();
    if (v.columns <= 0 || v.rows <= 0) {
      return;
    }
    document.getElementById('okno-tekst').textContent =
      `xor_sweep --uczenie ${axisText(v.row, v.rows, v.z)} --beta ${axisText(v.column, v.columns, v.z)}` +
      ` --limit-epok ${limit} --svg widok.svg`;
    dialog.hidden = false;
  });
  document.getElementById('okno-zamknij').addEventListener('click', () => { dialog.hidden = true; });
  document.getElementById('svg').addEventListener('click', () => {
    const v = viewCells();
    if (v.columns <= 0 || v.rows <= 0) {
      return;
    }
    const a = document.createElement('a');
    a.href = `widok/${limit}/${v.z}/${v.column}/${v.row}/${v.columns}/${v.rows}.svg`;
    a.download = 'atlas-widok.svg';
    document.body.append(a);
    a.click();
    a.remove();
  });

  drawLegend();
  drawAxes();
  writeAddress();
  window.atlasMap = map; // for tests and the curious, in the console
}());
