// The atlas page: Leaflet shows the server's tiles in a plane of map units
// where one unit is one pixel at zoom 0; beta = x / 32 and the learning
// rate = y / 32 (y going down), so zoom 0 is one tile of [0, 8) x [0, 8).
'use strict';

(async function atlas() {
  const SIDE = 256;
  const UNITS = 32; // map units per unit of rate or beta
  const settings = await (await fetch('ustawienia.json')).json();
  const square = L.latLngBounds([0, 0], [-SIDE, SIDE]);

  // The view in the page's address: #limit=L&z=Z&u=RATE&b=BETA, and the
  // cell the panel shows, &punkt=Z/X/Y/I/J (tile and row and column in it).
  function readAddress() {
    const p = new URLSearchParams(location.hash.slice(1));
    const limit = Number(p.get('limit'));
    const z = Number(p.get('z'));
    const u = Number(p.get('u'));
    const b = Number(p.get('b'));
    const c = (p.get('punkt') || '').split('/').map(Number);
    const inSquare = c.length === 5 && c.every(Number.isInteger) && c[0] >= 0 &&
      c[0] <= settings.glebia && c.slice(1, 3).every((v) => v >= 0 && v < 2 ** c[0]) &&
      c.slice(3).every((v) => v >= 0 && v < SIDE);
    return {
      limit: settings.limity.includes(limit) ? limit : settings.limit,
      view: p.has('z') && Number.isInteger(z) && z >= 0 && z <= settings.glebia &&
        Number.isFinite(u) && Number.isFinite(b) ? { z, u, b } : null,
      cell: inSquare ? { z: c[0], x: c[1], y: c[2], i: c[3], j: c[4] } : null,
    };
  }
  const start = readAddress();
  let limit = start.limit;

  // A panel asked for by the address takes its column before the map is
  // laid out, so that the view is the one the address holds.
  const main = document.querySelector('main');
  main.classList.toggle('z-panelem', Boolean(start.cell));
  // A wheel's notch (100 to 120 pixels) is one level of zoom: Leaflet
  // rounds a turn's levels up, so 60 pixels a level made a notch two.
  const map = L.map('mapa', {
    crs: L.CRS.Simple, minZoom: 0, maxZoom: settings.glebia, zoomSnap: 1, zoomDelta: 1,
    wheelPxPerZoomLevel: 120, attributionControl: false, maxBounds: square.pad(0.5),
    maxBoundsViscosity: 0.8,
  });
  const watch = Atlas.serverWatch(document.getElementById('bez-serwera'));
  const tiles = new Atlas.SketchLayer({
    tileSize: SIDE, noWrap: true, bounds: square, minZoom: 0, maxZoom: settings.glebia,
    maxNativeZoom: settings.glebia, limit, keepBuffer: 1, watch,
  }).addTo(map);
  // A tile not yet whole is drawn hatched (atlas.css) or as its sketch, and
  // a pointer over one is told that it computes.
  const computing = (c) => tiles.state.get(`${c.x}:${c.y}:${c.z}`) !== 'gotowy';
  // The square's edge, which white (stalled) cells would otherwise blur.
  L.rectangle(square, { fill: false, weight: 1, color: '#777', interactive: false }).addTo(map);
  // Where the map is worth seeing first: the pairs that learn, rates
  // from 0 to 1.4 and betas from 4.2 to 6.7 at zoom 4, among those that do not.
  const first = start.view || { z: 4, u: 0.7, b: 5.4 };
  map.setView([-first.u * UNITS, first.b * UNITS], first.z, { animate: false });
  const progress = Atlas.progressLine(map, tiles, document.getElementById('postep'), watch);

  const select = document.getElementById('limit');
  for (const l of settings.limity) {
    select.add(new Option(l.toLocaleString('pl-PL'), String(l), l === limit, l === limit));
  }
  function useLimit(chosen) {
    limit = chosen;
    select.value = String(chosen);
    tiles.options.limit = limit;
    tiles.redraw();
    drawLegend();
    writeAddress();
    progress.update();
    if (!panel.hidden && shown) {
      showPoint(shown);
    }
  }
  // A limit whose view would take minutes is asked about first.
  select.addEventListener('change', () => {
    const chosen = Number(select.value);
    select.value = String(limit);
    views.beforeLimit(chosen, () => useLimit(chosen));
  });

  function writeAddress() {
    const c = map.getCenter();
    const cell = shown && !panel.hidden ? `&punkt=${shown.z}/${shown.x}/${shown.y}/${shown.i}/${shown.j}` : '';
    const hash = `#limit=${limit}&z=${map.getZoom()}&u=${-c.lat / UNITS}&b=${c.lng / UNITS}${cell}`;
    history.replaceState(null, '', hash);
  }
  map.on('moveend zoomend', writeAddress);
  // A link pasted into this very tab changes only the address's hash.
  window.addEventListener('hashchange', () => {
    const asked = readAddress();
    if (asked.limit !== limit) {
      useLimit(asked.limit);
    }
    if (asked.view) {
      map.setView([-asked.view.u * UNITS, asked.view.b * UNITS], asked.view.z, { animate: false });
    }
    if (asked.cell && cellPath(asked.cell) !== (shown ? cellPath(shown) : '')) {
      showPoint(asked.cell);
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
    // The middle tick: the power of ten nearest to the scale's middle, where
    // it lies on the scale, not the square root of the limit.
    const middle = 10 ** Math.round(Math.log10(limit) / 2);
    const place = limit > 1 ? (100 * Math.log(middle)) / Math.log(limit) : 50;
    const swatch = (colour, text) =>
      `<div><span class="stan" style="background:${colour}"></span>${text}</div>`;
    legend.innerHTML = '<div>nauczona w epoce (skala logarytmiczna)</div>' +
      `<div class="pasek" style="background:linear-gradient(to right, ${stops.join(', ')})"></div>` +
      `<div class="podpisy"><span>1</span><span class="srodek" style="left:${place.toFixed(1)}%">` +
      `${middle.toLocaleString('pl-PL')}</span><span>${limit.toLocaleString('pl-PL')}</span></div>` +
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

  const kComputing = 'Ten kafelek jeszcze się liczy…';
  const cursor = document.getElementById('kursor');
  let hovered = '';
  let hoverTimer = 0;
  let pointer = null;
  map.on('mouseout', () => { pointer = null; });
  // A tile that becomes whole under the pointer is told at once.
  tiles.on('stage', () => {
    if (pointer && hovered === '') {
      hover(pointer);
    }
  });
  map.on('mousemove', (e) => hover(e.latlng));
  function hover(latlng) {
    pointer = latlng;
    const c = cellAt(latlng);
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
      let p = null;
      try {
        p = await point(c);
      } catch (e) {
        p = null;
      }
      if (hovered === key) {
        if (!p) {
          cursor.textContent = 'Serwer nie odpowiada.';
          hovered = '';
          return;
        }
        cursor.textContent = `współczynnik uczenia ${p.wsp_ucz}, beta ${p.beta}: ${outcome(p)}`;
        cursor.dataset.komorka = key;
      }
    }, 60);
  }

  // The panel: beside the map (the map narrows for it), the clicked cell
  // marked, and the cell in the address, so that a reload opens it again.
  const panel = document.getElementById('panel');
  let shown = null; // the cell the panel shows, for a change of limit
  const marker = L.layerGroup().addTo(map);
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
  function markCell(c) {
    marker.clearLayers();
    const side = 2 ** -c.z; // a cell's side in map units
    const top = -(c.y * SIDE + c.i) * side;
    const left = (c.x * SIDE + c.j) * side;
    const cell = L.latLngBounds([top, left], [top - side, left + side]);
    L.rectangle(cell, { className: 'znacznik-komorki', weight: 2, color: '#000', fill: false,
      interactive: false }).addTo(marker);
    // A ring of fixed size, so that the cell is found at every zoom.
    L.circleMarker(cell.getCenter(), { className: 'znacznik', radius: 9, weight: 2, color: '#d00',
      fill: false, interactive: false }).addTo(marker);
    return cell.getCenter();
  }
  function openPanel(open) {
    panel.hidden = !open;
    main.classList.toggle('z-panelem', open);
    map.invalidateSize({ animate: false });
    drawAxes();
  }
  async function showPoint(c) {
    shown = c;
    const asked = limit;
    const centre = markCell(c);
    if (panel.hidden) {
      openPanel(true);
    }
    if (!map.getBounds().pad(-0.05).contains(centre)) {
      map.panTo(centre, { animate: false });
    }
    writeAddress();
    let p = null;
    try {
      p = await point(c);
    } catch (e) {
      p = null;
    }
    if (shown !== c || asked !== limit) {
      return; // another point or limit was asked for meanwhile
    }
    if (!p) {
      // Asked again once the server answers, if it is still the one shown.
      document.getElementById('p-wynik').textContent = 'Serwer nie odpowiada.';
      watch.failed(() => {
        if (shown === c && !panel.hidden) {
          showPoint(c);
        }
      });
      return;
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
  }
  document.getElementById('zamknij').addEventListener('click', () => {
    openPanel(false);
    marker.clearLayers();
    shown = null;
    writeAddress();
  });
  // A picture of the panel opens large over the page with one click.
  const large = document.getElementById('duzy');
  for (const id of ['p-krzywa-duza', 'p-powierzchnia-duza']) {
    document.getElementById(id).addEventListener('click', (e) => {
      e.preventDefault();
      document.getElementById('duzy-obraz').src = e.currentTarget.href;
      large.hidden = false;
    });
  }
  large.addEventListener('click', () => { large.hidden = true; });
  document.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      large.hidden = true;
    }
  });

  const views = Atlas.exports({ map, progress, watch, settings, limit: () => limit });
  drawLegend();
  drawAxes();
  if (start.cell) {
    showPoint(start.cell);
  }
  writeAddress();
  window.atlasMap = map; // for tests and the curious, in the console
  window.atlasTiles = tiles;
}());
