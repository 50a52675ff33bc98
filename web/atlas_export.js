// What takes the atlas's view away or costs minutes: the xor_sweep command
// that computes the view (with a button that copies it), the view as the
// sweep's SVG (the button busy while the view's tiles compute), and the
// question asked before a limit whose view would take minutes.
'use strict';

window.Atlas = window.Atlas || {};

(function exportsOfTheAtlas(Atlas) {
  const SIDE = 256;
  // What a cell costs the server when nothing was measured yet: an epoch
  // takes about 40 ns on one core.
  const EPOCHS_A_CORE_SECOND = 2.5e7;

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

  Atlas.exports = function exportsOf({ map, progress, watch, settings, limit }) {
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

    // The command as the README runs it, from the project's folder.
    const dialog = document.getElementById('okno');
    const text = document.getElementById('okno-tekst');
    const copy = document.getElementById('okno-kopiuj');
    document.getElementById('polecenie').addEventListener('click', () => {
      const v = viewCells();
      if (v.columns <= 0 || v.rows <= 0) {
        return;
      }
      text.textContent = `./build/xor_sweep --uczenie ${axisText(v.row, v.rows, v.z)}` +
        ` --beta ${axisText(v.column, v.columns, v.z)} --limit-epok ${limit()} --svg widok.svg`;
      copy.textContent = 'Kopiuj';
      dialog.hidden = false;
    });
    copy.addEventListener('click', async () => {
      try {
        await navigator.clipboard.writeText(text.textContent);
      } catch (e) {
        // Without the clipboard's API the text is selected and copied as a user would.
        getSelection().selectAllChildren(text);
        document.execCommand('copy');
      }
      copy.textContent = `Skopiowano (${text.textContent.length.toLocaleString('pl-PL')} znaków)`;
    });
    document.getElementById('okno-zamknij').addEventListener('click', () => { dialog.hidden = true; });

    // The SVG is fetched, so that the button says that it works until the
    // view's tiles are computed and the file is there.
    const svg = document.getElementById('svg');
    const svgLabel = svg.textContent;
    svg.addEventListener('click', async () => {
      const v = viewCells();
      if (v.columns <= 0 || v.rows <= 0 || svg.disabled) {
        return;
      }
      svg.disabled = true;
      svg.classList.add('pracuje');
      const began = performance.now();
      const ticking = setInterval(() => {
        svg.textContent = `Liczę widok… ${Atlas.duration((performance.now() - began) / 1000)}`;
      }, 500);
      svg.textContent = 'Liczę widok…';
      try {
        const answer = await fetch(`widok/${limit()}/${v.z}/${v.column}/${v.row}/${v.columns}/${v.rows}.svg`);
        if (!answer.ok) {
          throw new Error(String(answer.status));
        }
        const a = document.createElement('a');
        a.href = URL.createObjectURL(await answer.blob());
        a.download = 'atlas-widok.svg';
        document.body.append(a);
        a.click();
        a.remove();
        setTimeout(() => URL.revokeObjectURL(a.href), 10000);
        svg.textContent = svgLabel;
      } catch (e) {
        watch.failed(() => {});
        svg.textContent = `${svgLabel}: nie udało się, spróbuj ponownie`;
      } finally {
        clearInterval(ticking);
        svg.disabled = false;
        svg.classList.remove('pracuje');
      }
    });

    // Of the whole tiles in view, the share of cells that ran to the limit:
    // their pixels are the limit's colour.
    const limitColour = settings.stany.limit.match(/[0-9a-f]{2}/gi).map((h) => parseInt(h, 16));
    function limitShare() {
      const canvas = document.createElement('canvas');
      canvas.width = SIDE;
      canvas.height = SIDE;
      const g = canvas.getContext('2d', { willReadFrequently: true });
      let cells = 0;
      let atLimit = 0;
      for (const img of document.querySelectorAll('.leaflet-tile.gotowy img.pelny')) {
        g.drawImage(img, 0, 0);
        const px = g.getImageData(0, 0, SIDE, SIDE).data;
        for (let k = 0; k < px.length; k += 4) {
          atLimit += px[k] === limitColour[0] && px[k + 1] === limitColour[1] && px[k + 2] === limitColour[2] ? 1 : 0;
        }
        cells += SIDE * SIDE;
      }
      return cells > 0 ? atLimit / cells : 1;
    }

    // Seconds the view would take at `chosen`: every cell that ran to the
    // present limit runs to the new one at most, the others take what they
    // took, at the epochs a second the server has trained so far.
    function estimate(chosen) {
      const cells = Atlas.tilesInView(map).length * SIDE * SIDE;
      const c = progress.counts();
      const rate = c && c.sekundy > 0.5 ? c.epoki / c.sekundy
        : EPOCHS_A_CORE_SECOND * (navigator.hardwareConcurrency || 1);
      const share = chosen > limit() ? limitShare() : 1;
      const epochs = cells * (share * chosen + (1 - share) * Math.min(chosen, limit()));
      return epochs / rate;
    }

    const question = document.getElementById('pytanie');
    function beforeLimit(chosen, apply) {
      const seconds = estimate(chosen);
      if (seconds < 60) {
        apply();
        return;
      }
      const n = Atlas.tilesInView(map).length;
      question.dataset.sekundy = String(Math.round(seconds));
      document.getElementById('pytanie-tekst').textContent =
        `Przy limicie ${chosen.toLocaleString('pl-PL')} ten widok (${Atlas.tiles(n)} po ` +
        `${(SIDE * SIDE).toLocaleString('pl-PL')} komórek) może się liczyć do około ` +
        `${Atlas.duration(seconds)}. Kafelki policzone raz zostają w pamięci serwera.`;
      document.getElementById('pytanie-tak').textContent = `Zmień na ${chosen.toLocaleString('pl-PL')}`;
      document.getElementById('pytanie-nie').textContent = `Zostań przy ${limit().toLocaleString('pl-PL')}`;
      question.hidden = false;
      const answer = (yes) => () => {
        question.hidden = true;
        if (yes) {
          apply();
        }
      };
      document.getElementById('pytanie-tak').onclick = answer(true);
      document.getElementById('pytanie-nie').onclick = answer(false);
    }
    return { beforeLimit };
  };
}(window.Atlas));
