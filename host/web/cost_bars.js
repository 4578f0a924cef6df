// Where each phase's cycles go, beside the results: for each phase the run has shown, a bar of
// its cycles' shares by operation (the sines, the cosines, the multiplications, the loads, the
// table reads, the waits...), as the emulated PC counts them and the native dump's "phases"
// gives them, with its cycles a frame; a legend names the parts. On the host model nothing is
// priced, and nothing shows.
'use strict';

(() => {
  const colours = {
    FSIN: '#e15759', FCOS: '#ff9d9a', FMUL: '#f28e2b', 'FADD/FSUB/FDIV': '#ffbe7d',
    'loads and roundings': '#edc948', 'table reads': '#59a14f', 'integer position work': '#8cd17d',
    'memory reads': '#499894', stores: '#86bcb6', 'loop steps': '#4e79a7', 'copy to the VGA': '#a0cbe8',
    'BIOS, DOS and ports': '#b07aa1', disk: '#d4a6c8', waits: '#79706e',
  };
  const style = document.createElement('style');
  style.textContent = `
    #shares h2 { font-size: 0.93em; font-weight: normal; color: #999; margin: 0 0 0.2em; }
    #shares .phase { margin: 0 0 0.4em; font-size: 0.93em; }
    #shares .bar { display: flex; height: 1em; margin-top: 0.1em; border: 1px solid #555; }
    #shares .bar span { display: block; height: 100%; }
    #shares ul { list-style: none; margin: 0 0 0.6em; padding: 0; font-size: 0.85em; color: #bbb;
                 display: flex; flex-wrap: wrap; gap: 0 0.8em; }
    #shares li::before { content: ''; display: inline-block; width: 0.8em; height: 0.8em;
                         margin-right: 0.3em; vertical-align: -0.05em; background: var(--colour); }`;
  document.head.appendChild(style);

  const section = document.createElement('section');
  section.id = 'shares';
  section.hidden = true;
  section.innerHTML = "<h2>Where each phase's cycles go, by operation</h2><div></div><ul></ul>";
  const note = document.getElementById('results-note');
  if (!note) return;
  note.after(section);
  const [bars, legend] = [section.querySelector('div'), section.querySelector('ul')];

  const percent = (share) => `${(100 * share).toFixed(share < 0.1 ? 1 : 0)}%`;
  const grouped = (n) => Math.round(n).toLocaleString('en');

  // phases: the dump's "phases" list, as the emulated PC gives it at each new picture.
  window.rotdemoCostBars = (phases) => {
    const priced = phases.filter((p) => p.cycles > 0 && Object.keys(p.cycles_by_operation).length);
    section.hidden = priced.length === 0;
    const seen = new Set();
    bars.replaceChildren(...priced.map((phase) => {
      const item = document.createElement('div');
      item.className = 'phase';
      item.dataset.caption = phase.caption;
      const name = item.appendChild(document.createElement('span'));
      name.lang = 'fr';
      name.textContent = phase.caption;
      const perFrame = phase.frames ? `, ${grouped(phase.cycles / phase.frames)} cycles a frame` : '';
      item.append(perFrame);
      const bar = item.appendChild(document.createElement('div'));
      bar.className = 'bar';
      // The parts in the same order in every bar, so that the bars can be compared; read out
      // largest first.
      const parts = Object.entries(phase.cycles_by_operation).filter(([, cycles]) => cycles > 0);
      const largest = [...parts].sort(([, a], [, b]) => b - a);
      bar.setAttribute('role', 'img');
      bar.setAttribute('aria-label', largest.map(([part, cycles]) => `${part} ${percent(cycles / phase.cycles)}`).join(', '));
      for (const [part, cycles] of parts) {
        seen.add(part);
        const piece = bar.appendChild(document.createElement('span'));
        piece.dataset.part = part;
        piece.dataset.cycles = cycles;
        piece.style.width = `${(100 * cycles) / phase.cycles}%`;
        piece.style.background = colours[part] || '#ccc';
        piece.title = `${part}: ${percent(cycles / phase.cycles)} (${grouped(cycles)} cycles)`;
      }
      return item;
    }));
    const named = Object.keys(colours).filter((part) => seen.has(part));
    legend.replaceChildren(...[...named, ...[...seen].filter((part) => !named.includes(part))].map((part) => {
      const entry = document.createElement('li');
      entry.style.setProperty('--colour', colours[part] || '#ccc');
      entry.textContent = part;
      return entry;
    }));
  };
})();
