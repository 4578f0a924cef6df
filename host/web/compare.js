// The page's compare view (?compare=phases, ?compare=models): screens side by side (the three
// phases, or one phase on each period PC), each its own run of the page in a frame, at the
// address the program gives it (rotdemo_compare, which the emulated PC's worker asks), with
// a label under each read from that run's readout: the model, the method (the phase's caption)
// and its rate. The screens take no keys or clicks: each reaches its phase by the keys its
// address types, and turns until the page is left. A picture dropped on the view goes to all.
'use strict';

window.rotdemoCompare = ({ compare, screens }) => {
  const query = location.search;
  const models = compare === 'models';

  // Only the screen of each page shows, at the whole multiple that fits its frame.
  const screenOnly = `
    #side, #text, #output-box { display: none !important; }
    #screen-frame:focus-within { outline: none !important; }
    #layout { padding: 0 !important; }
    body { overflow: hidden; }`;

  const view = document.createElement('main');
  view.id = 'compare';
  view.innerHTML = `
    <style>
      #compare { padding: 0.75em 1em; }
      #compare h1 { font-size: 1.35em; margin: 0 0 0.4em; color: #eee; }
      #compare-screens { display: flex; gap: 1em; margin: 0.6em 0; }
      #compare-screens figure { flex: 1 1 0; min-width: 0; margin: 0; }
      #compare-screens iframe { display: block; width: 100%; border: 0; pointer-events: none; }
      #compare-screens figcaption { font: 14px/1.4 monospace; color: #eee; text-align: center;
                                    margin-top: 0.3em; min-height: 4.2em; }
      #compare-screens figcaption span { display: block; }
      #compare .hint { color: #999; font-size: 0.93em; }
    </style>
    <h1></h1>
    <p></p>
    <div id="compare-screens"></div>
    <p class="hint">Drop a picture on the page: every screen starts again with it.</p>
    <p><a id="compare-one">One screen</a>: the page as usual, with the same settings.</p>`;
  view.querySelector('h1').textContent = models
    ? `rotdemo: one method on ${['no', 'one', 'two', 'three', 'four', 'five', 'six'][screens.length] ?? screens.length} period PCs`
    : 'rotdemo: three methods side by side';
  view.querySelector('p').textContent = models
    ? 'Each screen is its own emulated PC, one of each period model, running the same phase: the ' +
      'same program and the same work, at the speed each processor had.'
    : 'Each screen is its own emulated PC of the same model, each in another phase (reached by ' +
      'pressing a key a phase while the picture loads): the same picture, turned by three ways of ' +
      'computing the rotation, at the speed each allowed on that processor.';
  const one = new URLSearchParams(query);
  for (const name of [...one.keys()]) {
    if (/^(compare|phase)$/i.test(name)) one.delete(name);
  }
  view.querySelector('#compare-one').href = `?${one}`;

  const row = view.querySelector('#compare-screens');
  const frames = screens.map((screen) => {
    const figure = row.appendChild(document.createElement('figure'));
    const frame = figure.appendChild(document.createElement('iframe'));
    frame.inert = true;
    frame.title = 'An emulated PC';
    frame.src = `${location.pathname}?${screen}`;
    const label = figure.appendChild(document.createElement('figcaption'));
    label.setAttribute('aria-live', 'polite');
    const parts = ['model', 'method', 'rate'].map((part) => {
      const line = label.appendChild(document.createElement('span'));
      line.className = part;
      return line;
    });
    parts[1].lang = 'fr';
    parts[0].textContent = 'Loading…';
    frame.addEventListener('load', () => {
      const inner = frame.contentDocument;
      inner.head.appendChild(inner.createElement('style')).textContent = screenOnly;
      frame.contentWindow.dispatchEvent(new Event('resize'));
      // The readout's parts: the program's name, the model, the caption and the rate.
      const readout = inner.getElementById('readout');
      const show = () => {
        const [, model, caption, rate] = readout.textContent.split(' — ');
        if (!model) return;
        const lines = [model, caption || '', rate || ''];
        parts.forEach((line, i) => { if (line.textContent !== lines[i]) line.textContent = lines[i]; });
      };
      new MutationObserver(show).observe(readout, { childList: true, characterData: true, subtree: true });
      show();
    });
    return frame;
  });

  // Each frame as tall as its screen: the 4:3 shape at the largest whole multiple of 320 x 240
  // device pixels that its width takes (what the page inside fits to it).
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    for (const frame of frames) {
      const scale = Math.max(1, Math.floor(frame.clientWidth * ratio / 320));
      frame.style.height = `${Math.ceil(240 * scale / ratio) + 9}px`;
    }
  }
  // A picture dropped on the view goes to every screen, as if dropped on each page; the page
  // underneath, which runs nothing, never gets it.
  window.addEventListener('dragover', (event) => event.preventDefault(), true);
  window.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopImmediatePropagation();
    const file = event.dataTransfer.files[0];
    if (!file) return;
    for (const frame of frames) {
      const inner = frame.contentWindow;
      const transfer = new inner.DataTransfer();
      transfer.items.add(file);
      inner.document.dispatchEvent(new inner.DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }
  }, true);
  const layout = document.getElementById('layout');
  layout.hidden = true;
  layout.style.display = 'none';
  document.body.appendChild(view);
  document.title = view.querySelector('h1').textContent;
  fit();
  window.addEventListener('resize', fit);
};

// The usual page offers the view: links that keep the address's settings but those each screen
// sets for itself (the keys; the model, for the models).
(() => {
  const side = document.getElementById('side');
  if (!side) return;
  const offer = document.createElement('p');
  offer.className = 'hint';
  const link = (text, compare, own) => {
    const a = document.createElement('a');
    a.textContent = text;
    a.href = `?compare=${compare}`;
    a.addEventListener('click', () => {
      const query = new URLSearchParams(location.search);
      for (const name of [...query.keys()]) if (own.test(name)) query.delete(name);
      query.set('compare', compare);
      a.href = `?${query}`;
    });
    return a;
  };
  offer.append('Side by side: ', link('the three methods at once', 'phases', /^(keys|compare|phase)$/i),
    ', or ', link('one method on each period PC', 'models', /^(keys|compare|phase|cpu)$/i), '.');
  side.appendChild(offer);
})();
