// The page around the emulated PC (rotdemo.js): the canvas, the keyboard, the picture file,
// the settings from the address's query, and the clock, sleeps and yields the program's waits
// hand control back with. Nothing read here leaves the browser.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const box = document.getElementById('screen-box');
  const frame = document.getElementById('screen-frame');
  const stage = document.getElementById('stage');
  const status = document.getElementById('status');
  const loading = document.getElementById('loading');
  const textView = document.getElementById('text');
  const outputBox = document.getElementById('output-box');
  const outputView = document.getElementById('output');
  const readoutView = document.getElementById('readout');
  const modelChoice = document.getElementById('model');
  const again = document.getElementById('again');
  const pauseButton = document.getElementById('pause');
  const nextButton = document.getElementById('next');
  const fullButton = document.getElementById('full');
  const leaveFull = document.getElementById('leave-full');
  const progress = document.getElementById('progress');
  const pictureName = document.getElementById('picture-name');
  const builtinButton = document.getElementById('builtin');
  const shared = document.getElementById('shared');
  const resultsTable = document.getElementById('results');
  const resultsNote = document.getElementById('results-note');
  const folder = '/dos';
  const shapeWidth = 320; // 320 x 200 pixels shown 1.2 times as tall as wide (4:3)
  const shapeHeight = 240;
  const exitBadSetting = 64;
  const restarted = -1; // the run's code when the page stopped it to start it again

  // The page's clock leaves out the time the page spent hidden or held at a retrace: the
  // emulated PC pauses with it.
  let stoppedMs = 0;
  let stoppedSince = null;
  let stops = 0;
  function stopClock() {
    if (stops++ === 0) stoppedSince = performance.now();
  }
  function startClock() {
    if (--stops === 0) {
      stoppedMs += performance.now() - stoppedSince;
      stoppedSince = null;
    }
  }

  // The emulated PC goes on only while the page is shown and not paused: its sleeps and yields
  // wait at this gate, and the clock stops while it is shut.
  const gate = { hidden: false, paused: false, open: null, whenOpen: Promise.resolve() };
  function setGate(reason, shut) {
    if (gate[reason] === shut) return;
    const wasShut = gate.hidden || gate.paused;
    gate[reason] = shut;
    const isShut = gate.hidden || gate.paused;
    if (isShut && !wasShut) {
      stopClock();
      gate.whenOpen = new Promise((resolve) => { gate.open = resolve; });
    } else if (!isShut && wasShut) {
      startClock();
      gate.open();
    }
  }
  const noteVisibility = () => setGate('hidden', document.hidden);
  noteVisibility();
  document.addEventListener('visibilitychange', noteVisibility);

  const channel = new MessageChannel();
  const yields = [];
  channel.port1.onmessage = () => yields.shift()();

  // Drawing waits for the browser's next frame, and is asked for only when the screen changed:
  // an unchanged screen costs nothing, and a hidden page draws nothing.
  let framePending = false;
  function drawSoon() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      draw();
    });
  }

  let held = null;
  let stopping = false;
  let wake = null;
  const page = {
    now: () => (stoppedSince === null ? performance.now() : stoppedSince) - stoppedMs,
    // A stop for a new picture cuts the sleeps short, so that the run ends at its next retrace.
    sleep: async (ms) => {
      if (stopping) return;
      await new Promise((resolve) => {
        wake = resolve;
        setTimeout(resolve, ms);
      });
      wake = null;
      await gate.whenOpen;
    },
    // Back to the page at once (a message, not a timer, which would wait at least 4 ms).
    yieldToPage: async () => {
      await new Promise((resolve) => { yields.push(resolve); channel.port2.postMessage(0); });
      await gate.whenOpen;
    },
    hold: (retrace) => new Promise((resolve) => {
      draw();
      stopClock();
      held = { retrace, resolve };
      showHeld();
    }),
    screenChanged: drawSoon,
  };

  let rotdemo = null;
  const view = {
    firstFrameMs: null,
    drawnSerial: -1,
    draws: 0, // canvas uploads
    typed: 0, // keys the program got
    runs: 0,
    state: () => (rotdemo ? JSON.parse(rotdemo.UTF8ToString(rotdemo._rotdemo_state())) : null),
    held: () => (held ? held.retrace : null),
    resume: () => {
      const h = held;
      held = null;
      if (!h) return;
      startClock();
      h.resolve();
      showHeld();
    },
    paused: () => gate.paused,
  };
  window.rotdemo = view;

  // Text that has not changed is left alone: a new text node costs a layout and a paint.
  function setText(element, text) {
    if (element.textContent !== text) element.textContent = text;
  }

  function say(line, refused) {
    status.textContent = line;
    status.classList.toggle('refused', Boolean(refused));
  }

  // ---- the screen's size and place

  // The full-window view stands in for full screen where the browser has no Fullscreen API (an
  // iPhone's) or refuses it.
  const fullWindow = () => box.classList.contains('full-window');
  const fullNow = () => Boolean(document.fullscreenElement) || fullWindow();

  // Whole device pixels for every emulated column, in graphics and text mode alike: the largest
  // integer multiple of the picture's width, in device pixels, shown at 4:3, that fits beside
  // the text (the whole screen when full), centred on the device pixel grid. In a window too
  // narrow for one device pixel a column, the page scrolls sideways rather than blur the screen.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = fullNow();
    const area = box.getBoundingClientRect();
    const height = full ? area.height : window.innerHeight - (area.top + window.scrollY) - 8;
    const columns = canvas.width;
    const rows = columns * 3 / 4;
    const scale = Math.max(1, Math.floor(Math.min(area.width * ratio / columns, height * ratio / rows)));
    const width = columns * scale / ratio;
    const tall = rows * scale / ratio;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${tall}px`;
    // A margin onto the grid; the layout cuts lengths down to its 1/64 units, so a little more.
    const onGrid = (from, edge) => `${Math.max(0, (Math.round(edge * ratio) + 1 / 128) / ratio - from)}px`;
    frame.style.marginLeft = onGrid(area.left, area.left + Math.max(0, area.width - width) / 2);
    frame.style.marginTop = onGrid(area.top, area.top + (full ? Math.max(0, area.height - tall) / 2 : 0));
  }

  // ---- drawing

  function draw() {
    if (!rotdemo) return;
    const serial = rotdemo._rotdemo_render();
    if (serial === view.drawnSerial) return;
    view.drawnSerial = serial;
    ++view.draws;
    const width = rotdemo._rotdemo_width();
    const height = rotdemo._rotdemo_height();
    if (width === 0) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    } else {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        fit();
      }
      const start = rotdemo._rotdemo_pixels();
      const pixels = new Uint8ClampedArray(rotdemo.HEAPU8.buffer, start, width * height * 4);
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
    }
    setText(textView, rotdemo.UTF8ToString(rotdemo._rotdemo_text()).replace(/\n$/, ''));
    showOutput();
    showReadout(rotdemo.UTF8ToString(rotdemo._rotdemo_readout()));
    if (!loading.hidden && !rotdemo._rotdemo_blank()) showLoading(null);
    if (view.firstFrameMs === null) view.firstFrameMs = performance.now();
  }

  // The readout's parts: the name, the model, the caption and the rate; the caption is French,
  // and only it is marked so.
  function showReadout(readout) {
    if (readoutView.dataset.text === readout) return;
    readoutView.dataset.text = readout;
    const [name, model, caption, rate] = readout.split(' — ');
    const parts = [name, model];
    if (caption) {
      const french = document.createElement('span');
      french.lang = 'fr';
      french.textContent = caption;
      parts.push(french);
    }
    if (rate) parts.push(rate);
    readoutView.replaceChildren(...parts.flatMap((part, i) => (i ? [' — ', part] : [part])));
    if (caption && rate && !rate.startsWith('first frame')) keepResult(model, caption, rate);
  }

  // ---- the results: each model's latest rate in each phase, side by side, kept while the tab
  // is open so that the models can be compared across restarts.

  const resultsKey = 'rotdemo.results';
  const captions = [...resultsTable.tHead.rows[0].cells].slice(1).map((cell) => cell.textContent);
  let results = [];
  try {
    results = JSON.parse(sessionStorage.getItem(resultsKey)) || [];
  } catch {
    results = []; // storage refused (a private window's) or unreadable: kept for this page only
  }
  let currentModel = null;

  function keepResult(model, caption, rate) {
    let row = results.find((r) => r.model === model);
    if (!row) results.push(row = { model, rates: {} });
    if (row.rates[caption] === rate) return;
    row.rates[caption] = rate;
    currentModel = model;
    try {
      sessionStorage.setItem(resultsKey, JSON.stringify(results));
    } catch {
      // not kept across reloads, still shown
    }
    showResults();
  }

  function showResults() {
    resultsTable.hidden = results.length === 0;
    resultsNote.hidden = results.length === 0;
    resultsTable.tBodies[0].replaceChildren(...results.map((r) => {
      const row = document.createElement('tr');
      row.classList.toggle('current', r.model === currentModel);
      const head = row.appendChild(document.createElement('th'));
      head.scope = 'row';
      head.textContent = r.model;
      for (const caption of captions) row.appendChild(document.createElement('td')).textContent = r.rates[caption] || '–';
      return row;
    }));
  }
  showResults();

  // What the program wrote to standard output, as the native program gives it: its own lines are
  // French, the runtime's errors English.
  function showOutput() {
    const output = rotdemo.UTF8ToString(rotdemo._rotdemo_output()).replace(/\n$/, '');
    outputBox.hidden = output === '';
    if (outputView.textContent === output) return;
    outputView.replaceChildren(...output.split('\n').map((line, i) => {
      const span = document.createElement('span');
      if (!/^Runtime error /.test(line)) span.lang = 'fr';
      span.textContent = i ? `\n${line}` : line;
      return span;
    }));
  }

  // ---- loading

  // Over the screen from the page's first moment: what is loaded and how far.
  function showLoading(line, done, total) {
    loading.hidden = line === null;
    progress.hidden = line === null || done === undefined;
    if (line === null) return;
    loading.textContent = line;
    if (done === undefined) return;
    if (total) {
      progress.max = total;
      progress.value = Math.min(done, total);
    } else {
      progress.removeAttribute('value'); // how much is to come is not known
    }
  }

  // A file of the page's folder, its progress shown: a percentage where the length is known
  // (not where the server compresses it on the way, whose length is the compressed one).
  async function fetchShown(name, what) {
    let response;
    try {
      response = await fetch(name);
    } catch (error) {
      throw new Error(`${what} (${name}) could not be loaded: the server did not answer (${error.message})`);
    }
    if (!response.ok) throw new Error(`${what} (${name}) could not be loaded: the server answered ${response.status} ${response.statusText}`.trim());
    const encoding = response.headers.get('Content-Encoding');
    const total = encoding && encoding !== 'identity' ? 0 : Number(response.headers.get('Content-Length')) || 0;
    const kb = (bytes) => Math.round(bytes / 1024);
    const tell = (done) => showLoading(total
      ? `Loading ${what}: ${Math.floor(100 * Math.min(done, total) / total)}% of ${kb(total)} KB…`
      : `Loading ${what}: ${kb(done)} KB…`, done, total);
    tell(0);
    if (!response.body) return new Uint8Array(await response.arrayBuffer());
    const reader = response.body.getReader();
    const chunks = [];
    let done = 0;
    for (;;) {
      const chunk = await reader.read();
      if (chunk.done) break;
      chunks.push(chunk.value);
      done += chunk.value.length;
      tell(done);
    }
    const bytes = new Uint8Array(done);
    let at = 0;
    for (const chunk of chunks) {
      bytes.set(chunk, at);
      at += chunk.length;
    }
    return bytes;
  }

  function loadScript(name, what) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = name;
      script.onload = resolve;
      script.onerror = () => reject(new Error(`${what} (${name}) could not be loaded`));
      document.head.append(script);
    });
  }

  // ---- keys

  // The keys the browser and the page keep for themselves, whatever has the focus: any key with
  // Ctrl, Alt or Meta (the browser's shortcuts: none of them is typed to the program too).
  function browserKey(event) {
    return event.metaKey || event.ctrlKey || event.altKey || ['Tab', 'F5', 'F11'].includes(event.code) ||
      (event.code === 'Escape' && fullNow());
  }

  // Gives 1 when the program gets a keystroke it can read, 2 when the keystroke is typed but its
  // keyboard BIOS drops it (F11, F12), 0 when nothing is typed.
  function type(code, modifiers) {
    if (rotdemo === null || !/^\w{1,31}$/.test(code)) return 0;
    const at = rotdemo._rotdemo_key_code();
    for (let i = 0; i < code.length; ++i) rotdemo.HEAPU8[at + i] = code.charCodeAt(i);
    rotdemo.HEAPU8[at + code.length] = 0;
    const typed = rotdemo._rotdemo_key(at, modifiers);
    if (typed !== 0) ++view.typed;
    return typed;
  }

  // Keys go to the emulated PC while the screen has the focus and the program runs; only a key
  // the program can read is kept from the browser.
  canvas.addEventListener('keydown', (event) => {
    if (browserKey(event) || pageKey(event)) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.getModifierState('CapsLock') ? 8 : 0);
    if (type(event.code, modifiers) === 1) event.preventDefault();
  });
  canvas.addEventListener('click', () => {
    canvas.focus();
    type('Space', 0);
  });

  // The page's own keys, which no PC keyboard key stands for: Pause (a PC's BIOS keeps it for
  // itself) and the media key pause and resume; Escape leaves the full-window view.
  function pageKey(event) {
    return ['Pause', 'MediaPlayPause'].includes(event.code) || (event.code === 'Escape' && fullWindow());
  }
  document.addEventListener('keydown', (event) => {
    if (!pageKey(event) || event.ctrlKey || event.altKey || event.metaKey) return;
    event.preventDefault();
    if (event.code === 'Escape') leaveFullWindow();
    else togglePause();
  });

  // ---- pause, resume and the next phase

  let programRunning = false;
  let runningLine = '';

  // Pause stops the emulated PC's clock and its run at its next wait; a retrace held by the
  // hold= setting is let go by the same button.
  function togglePause() {
    if (!programRunning) return;
    if (held) {
      view.resume();
    } else {
      setGate('paused', !gate.paused);
      showHeld();
    }
  }

  function showHeld() {
    const stopped = gate.paused || held !== null;
    pauseButton.textContent = stopped ? 'Resume' : 'Pause';
    if (!programRunning) return;
    if (held) say(`Held at retrace ${held.retrace}, as hold= asks: "Resume" goes on.`);
    else if (gate.paused) say('Paused: the emulated PC and its clock stand still until you resume (the Pause key too).');
    else say(runningLine);
  }

  function showRunning(isRunning) {
    programRunning = isRunning;
    pauseButton.hidden = !isRunning;
    nextButton.hidden = !isRunning;
    if (!isRunning) setGate('paused', false);
    pauseButton.textContent = 'Pause';
  }

  pauseButton.addEventListener('click', togglePause);
  nextButton.addEventListener('click', () => type('Space', 0));

  // ---- full screen, or the full window where the browser has none

  function enterFullWindow() {
    box.classList.add('full-window');
    leaveFull.hidden = false;
    fit();
    canvas.focus();
  }
  function leaveFullWindow() {
    if (!fullWindow()) return;
    box.classList.remove('full-window');
    leaveFull.hidden = true;
    fit();
    fullButton.focus();
  }
  fullButton.addEventListener('click', () => {
    if (document.fullscreenElement) {
      document.exitFullscreen();
    } else if (typeof box.requestFullscreen === 'function' && document.fullscreenEnabled !== false) {
      box.requestFullscreen().then(() => canvas.focus(), enterFullWindow);
    } else {
      enterFullWindow();
    }
  });
  leaveFull.addEventListener('click', leaveFullWindow);
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  // ---- sharing: the address, the screen's picture

  function tellShared(line) {
    shared.textContent = line;
  }

  document.getElementById('copy-link').addEventListener('click', async () => {
    const link = location.href;
    try {
      await navigator.clipboard.writeText(link);
      tellShared('Link copied, with this page\'s settings.');
    } catch {
      tellShared(`Copy this link: ${link}`);
    }
  });

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  }

  // The screen as it is shown, one pixel an emulated pixel (320 x 200, or 640 x 400 in text
  // mode), as the native program's captures are.
  document.getElementById('save-picture').addEventListener('click', () => {
    draw();
    const retrace = rotdemo ? view.state().retrace : 0;
    canvas.toBlob((blob) => {
      if (!blob) {
        tellShared('The picture could not be made.');
        return;
      }
      download(blob, `rotdemo-${String(retrace).padStart(6, '0')}.png`);
      tellShared(`Saved rotdemo-${String(retrace).padStart(6, '0')}.png.`);
    }, 'image/png');
  });

  // A value as the native program's refusals quote it: printable ASCII as it stands, every
  // other byte of its UTF-8 as \xNN.
  function quoted(value) {
    let shown = '';
    for (const byte of new TextEncoder().encode(value)) {
      const c = String.fromCharCode(byte);
      shown += byte >= 0x20 && byte < 0x7f && c !== '"' && c !== '\\' ? c
        : `\\x${byte.toString(16).toUpperCase().padStart(2, '0')}`;
    }
    return `"${shown}"`;
  }

  // The settings as ROTDEMO_* lines, the page's own ones apart. A control character ends no
  // value early: the value is refused.
  function readQuery() {
    const query = new URLSearchParams(location.search);
    const settings = { lines: [], picture: true, holds: [], error: null, cpu: null };
    const refuse = (error) => { settings.error = settings.error || error; };
    for (const [name, value] of query) {
      if (/[\x00-\x1f\x7f]/.test(value)) {
        refuse(`bad setting ${name}=${quoted(value)}: a control character is in no value`);
      } else if (name === 'picture') {
        if (value !== 'none') refuse(`bad setting picture=${quoted(value)}: expected none`);
        settings.picture = false;
      } else if (name === 'hold') {
        for (const item of value.split(',')) {
          if (!/^\d+$/.test(item)) refuse(`bad setting hold=${quoted(value)}: expected retrace numbers`);
          settings.holds.push(Number(item));
        }
      } else if (/^\w+$/.test(name)) {
        settings.lines.push(`ROTDEMO_${name.toUpperCase()}=${value}`);
        if (name === 'cpu') settings.cpu = value.toLowerCase();
      } else {
        refuse(`bad setting ${quoted(name)}: not a setting's name`);
      }
    }
    return settings;
  }

  let settings = readQuery();
  let picture = null; // the bytes of the picture file, or null for an empty folder
  let builtin = null; // the bytes of the built-in picture, or null with picture=none
  let pictureFile = null; // the name of the visitor's file, or null for the built-in picture
  let run = Promise.resolve();
  let refusal = settings.error; // why the program does not start, while a setting is refused

  function fillFolder() {
    const fs = rotdemo.FS;
    for (const name of fs.readdir(folder)) {
      if (name !== '.' && name !== '..') fs.unlink(`${folder}/${name}`);
    }
    if (picture) fs.writeFile(`${folder}/QUENABEL.PCX`, picture);
  }

  // The model of the run to come as the readout names it, after "on".
  function modelOn() {
    const option = [...modelChoice.options].find((o) => o.value === settings.cpu) || modelChoice.options[0];
    const chips = option.textContent;
    return /^the /.test(chips) ? chips : `${/^[aeiou]/i.test(chips) ? 'an' : 'a'} ${chips}`;
  }

  // The phone's view ends at the screen's foot: the end line and "Run again" are brought into
  // view when the run ends, unless they are in it.
  function bringIntoView(element) {
    const place = element.getBoundingClientRect();
    if (place.bottom > window.innerHeight || place.top < 0) element.scrollIntoView({ block: 'nearest' });
  }

  async function runProgram() {
    again.hidden = true;
    if (refusal) {
      say(refusal, true);
      return;
    }
    fillFolder();
    ++view.runs;
    currentModel = null;
    showResults();
    showLoading(`Loading the picture on ${modelOn()}…`);
    const finished = rotdemo.ccall('rotdemo_run', 'number', ['string'],
      [settings.lines.join('\n')], { async: true });
    // The settings are read before the program's first wait hands control back.
    const { warnings } = view.state();
    const warning = warnings ? ` Warning: ${warnings}.` : '';
    runningLine = `Running: any key ends a phase (a click or tap types Space).${warning}`;
    showRunning(true);
    showHeld();
    let exitCode;
    try {
      exitCode = await finished;
    } catch (error) {
      showRunning(false);
      say(`The emulated PC stopped: ${error.message}; reload the page to start again.`, true);
      return;
    }
    showRunning(false);
    const state = view.state();
    draw();
    showOutput();
    showLoading(null);
    if (exitCode === exitBadSetting) {
      refusal = state.message;
      say(refusal, true);
    } else if (exitCode !== restarted) {
      const meaning = state.meaning ? ` (${state.meaning})` : '';
      const why = state.message ? `: ${state.message}` : '';
      const endWarning = state.endWarnings ? ` Warning: ${state.endWarnings}.` : '';
      say(`The program ended with exit code ${exitCode}${meaning}${why}.${warning}${endWarning}`);
      again.hidden = false;
      bringIntoView(again);
    }
  }

  // A restart stops the run at its next retrace and starts it again with the picture and the
  // settings of now. Restarts asked for while one is under way join it.
  let restarting = null;
  async function restart() {
    rotdemo._rotdemo_stop();
    stopping = true;
    if (wake) wake();
    setGate('paused', false);
    view.resume();
    await run;
    stopping = false;
    restarting = null;
    run = runProgram();
  }
  function restartSoon() {
    if (rotdemo !== null && restarting === null) restarting = restart();
  }

  // ---- the picture: the built-in one, or the visitor's file, named on the page

  function showPicture() {
    if (pictureFile !== null) {
      pictureName.textContent = `Picture: your ${pictureFile}`;
      builtinButton.hidden = false;
      builtinButton.textContent = builtin ? 'Use the built-in picture' : 'Use no picture (picture=none)';
    } else {
      pictureName.textContent = settings.picture ? 'Picture: the built-in one' : 'Picture: none (picture=none)';
      builtinButton.hidden = true;
    }
  }

  async function takeFile(file) {
    if (!file) return;
    let bytes;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      say(`The file ${file.name} could not be read: ${error.message}`, true);
      return;
    }
    picture = bytes;
    pictureFile = file.name;
    showPicture();
    canvas.focus();
    if (refusal) {
      say(`${file.name} is kept for the next run, but the program does not start while a setting is refused: ${refusal}`, true);
      return;
    }
    restartSoon();
  }
  const fileChoice = document.getElementById('file');
  document.getElementById('choose').addEventListener('click', () => fileChoice.click());
  fileChoice.addEventListener('change', (event) => {
    takeFile(event.target.files[0]);
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    takeFile(event.dataTransfer.files[0]);
  });
  builtinButton.addEventListener('click', () => {
    picture = builtin;
    pictureFile = null;
    showPicture();
    canvas.focus();
    if (!refusal) restartSoon();
  });

  again.addEventListener('click', () => {
    canvas.focus();
    restartSoon();
  });

  // Another model: the address says it, so that it can be shared, and the run starts again.
  modelChoice.addEventListener('change', () => {
    const query = new URLSearchParams(location.search);
    query.set('cpu', modelChoice.value);
    history.replaceState(null, '', `?${query}`);
    settings = readQuery();
    refusal = settings.error;
    canvas.focus();
    restartSoon();
  });

  function offerModels() {
    const lines = rotdemo.UTF8ToString(rotdemo._rotdemo_cpu_models()).split('\n').filter(Boolean);
    for (const line of lines) {
      const [name, chips] = line.split('\t');
      modelChoice.add(new Option(chips, name));
    }
    modelChoice.value = settings.cpu === null ? modelChoice.options[0].value : settings.cpu;
    modelChoice.disabled = false;
  }

  // The emulated PC's code and the picture, fetched with their progress shown over the screen.
  async function start() {
    say('Starting…');
    fit();
    showPicture();
    canvas.focus({ preventScroll: true });
    if (location.protocol === 'file:') {
      say('This page needs to be served, not opened as a file: run tools/run-web.sh and open the address it gives.', true);
      return;
    }
    showLoading('Loading the emulated PC…', 0, 0);
    const [, wasmBinary, bytes] = await Promise.all([
      loadScript('rotdemo.js', 'the emulated PC'),
      fetchShown('rotdemo.wasm', 'the emulated PC'),
      settings.picture ? fetch('Quenabel.pcx').then((r) => {
        if (!r.ok) throw new Error(`the built-in picture (Quenabel.pcx) could not be loaded: the server answered ${r.status}`);
        return r.arrayBuffer();
      }) : null,
    ]);
    let module;
    try {
      module = await createRotdemo({ page, wasmBinary });
    } catch (error) {
      throw new Error(`the emulated PC (rotdemo.wasm) would not start in this browser (${error.message || error})`);
    }
    builtin = bytes ? new Uint8Array(bytes) : null;
    if (picture === null) picture = builtin;
    rotdemo = module;
    rotdemo.FS.mkdir(folder);
    for (const retrace of settings.holds) rotdemo._rotdemo_hold_at(retrace);
    offerModels();
    run = runProgram();
  }
  start().catch((error) => {
    showLoading(null);
    say(`The page could not start: ${error.message}. Reloading the page may help; if this page is your own build, build it again with tools/run-web.sh.`, true);
  });
})();
