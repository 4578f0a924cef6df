// The page around the emulated PC, which runs in a worker (pc_worker.js): the canvas each new
// picture is drawn on, the keyboard, the picture file, the settings from the address's query,
// the player's controls and the results. Nothing read here leaves the browser.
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
  const exitBadSetting = 64;
  const restarted = -1; // the run's code when the page stopped it to start it again

  // The emulated PC, once loaded: its messages, and what the page asks of it.
  let pc = null;
  const post = (message, transfer) => pc.postMessage(message, transfer || []);
  const noteVisibility = () => pc && post({ type: 'gate', reason: 'hidden', shut: document.hidden });
  document.addEventListener('visibilitychange', noteVisibility);

  // Drawing waits for the browser's next frame, and is asked for only when a new picture came:
  // an unchanged screen costs nothing, and a hidden page draws nothing.
  let latest = null; // the latest picture the emulated PC sent
  let framePending = false;
  function drawSoon() {
    if (framePending) return;
    framePending = true;
    requestAnimationFrame(() => {
      framePending = false;
      draw();
    });
  }

  let held = null; // the retrace the run is held at (hold=), or null
  let paused = false;
  const asked = new Map(); // the state asked of the emulated PC, by request
  let askedCount = 0;
  const view = {
    firstFrameMs: null,
    drawnSerial: -1,
    draws: 0, // canvas uploads
    typed: 0, // keys the program got
    runs: 0,
    // The run's state, for the tests: a promise.
    state: () => ask('state'),
    held: () => (held ? held.retrace : null),
    resume: () => {
      if (!held) return;
      held = null;
      post({ type: 'resume' });
      showHeld();
    },
    paused: () => paused,
  };
  window.rotdemo = view;

  // Asks the emulated PC for something (its state, the GIF so far); a promise of the answer.
  function ask(type, payload, transfer) {
    if (pc === null) return Promise.resolve(null);
    return new Promise((resolve) => {
      asked.set(++askedCount, resolve);
      post({ type, id: askedCount, ...payload }, transfer);
    });
  }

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
    const picture = latest;
    if (picture === null || picture.serial === view.drawnSerial) return;
    view.drawnSerial = picture.serial;
    ++view.draws;
    const { width, height } = picture;
    if (width === 0) {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    } else {
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
        fit();
      }
      context.putImageData(new ImageData(new Uint8ClampedArray(picture.rgba), width, height), 0, 0);
      giveBack(picture);
    }
    setText(textView, picture.text.replace(/\n$/, ''));
    showOutput(picture.output);
    showReadout(picture.readout, picture.reading);
    if (!loading.hidden && !picture.blank) showLoading(null);
    if (view.firstFrameMs === null) view.firstFrameMs = performance.now();
  }

  // The readout's parts, as the emulated PC gives them: the name, the model, the caption and
  // the rate or the words that say it is coming; the caption is French, and only it is marked so.
  function showReadout(readout, { name, model, caption, words }) {
    if (readoutView.dataset.text === readout) return;
    readoutView.dataset.text = readout;
    const parts = name ? [name, model] : [];
    if (caption) {
      const french = document.createElement('span');
      french.lang = 'fr';
      french.textContent = caption;
      parts.push(french, words);
    }
    readoutView.replaceChildren(...parts.flatMap((part, i) => (i ? [' — ', part] : [part])));
  }

  // Every readout the emulated PC sends counts for the results, drawn or not (a fast run in
  // virtual timing shows only some of its pictures).
  function noteResult({ model, caption, rate }) {
    if (caption && rate) keepResult(model, caption, rate);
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
  function showOutput(written) {
    const output = written.replace(/\n$/, '');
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

  // ---- keys

  // The keys the browser and the page keep for themselves, whatever has the focus: any key with
  // Ctrl, Alt or Meta (the browser's shortcuts: none of them is typed to the program too).
  function browserKey(event) {
    return event.metaKey || event.ctrlKey || event.altKey || ['Tab', 'F5', 'F11'].includes(event.code) ||
      (event.code === 'Escape' && fullNow());
  }

  // What a key gives the program, by its code (without Shift; no key with Ctrl or Alt is typed):
  // 1 a keystroke it reads, 2 a keystroke its BIOS drops (F11, F12), absent nothing.
  let keyKinds = new Map();

  // Gives what the key gives the program while it runs, and types it.
  function type(code, modifiers) {
    const kind = programRunning ? keyKinds.get(code) || 0 : 0;
    if (kind === 0) return 0;
    post({ type: 'key', code, modifiers });
    ++view.typed;
    return kind;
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
      paused = !paused;
      post({ type: 'gate', reason: 'paused', shut: paused });
      showHeld();
    }
  }

  function showHeld() {
    const stopped = paused || held !== null;
    pauseButton.textContent = stopped ? 'Resume' : 'Pause';
    if (!programRunning) return;
    if (held) say(`Held at retrace ${held.retrace}, as hold= asks: "Resume" goes on.`);
    else if (paused) say('Paused: the emulated PC and its clock stand still until you resume (the Pause key too).');
    else say(runningLine);
  }

  function showRunning(isRunning) {
    programRunning = isRunning;
    pauseButton.hidden = !isRunning;
    nextButton.hidden = !isRunning;
    paused = false; // a run ends, or starts, unpaused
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
  document.getElementById('save-picture').addEventListener('click', async () => {
    draw();
    const shown = latest;
    const retrace = held ? held.retrace : ((await view.state()) || { retrace: 0 }).retrace;
    if (latest !== shown) draw(); // a newer picture came meanwhile: the name goes with it
    const name = `rotdemo-${String(retrace).padStart(6, '0')}.png`;
    canvas.toBlob((blob) => {
      if (!blob) {
        tellShared('The picture could not be made.');
        return;
      }
      download(blob, name);
      tellShared(`Saved ${name}.`);
    }, 'image/png');
  });

  // The run so far as the native program records it (ROTDEMO_RECORD=run.gif): each change of
  // the screen a frame, shown until the next.
  document.getElementById('save-gif').addEventListener('click', async () => {
    const bytes = await ask('gif');
    if (!bytes || bytes.byteLength === 0) {
      tellShared('No GIF yet: it begins with the first picture in graphics mode.');
      return;
    }
    download(new Blob([bytes], { type: 'image/gif' }), 'rotdemo-run.gif');
    tellShared(`Saved rotdemo-run.gif (${Math.round(bytes.byteLength / 1024)} KB).`);
  });

  let settings = null; // what the address sets, once the emulated PC has read it
  let refusal = null; // why the program does not start, while a setting is refused
  let builtin = null; // the bytes of the built-in picture
  let pictureFile = null; // the visitor's file: its name and bytes, or null for the built-in picture

  // The model of the run to come as the readout names it, after "on".
  function modelOn() {
    const option = [...modelChoice.options].find((o) => o.value === settings?.cpu) || modelChoice.options[0];
    const chips = option.textContent;
    return /^the /.test(chips) ? chips : `${/^[aeiou]/i.test(chips) ? 'an' : 'a'} ${chips}`;
  }

  // The phone's view ends at the screen's foot: the end line and "Run again" are brought into
  // view when the run ends, unless they are in it.
  function bringIntoView(element) {
    const place = element.getBoundingClientRect();
    if (place.bottom > window.innerHeight || place.top < 0) element.scrollIntoView({ block: 'nearest' });
  }

  // A run with the picture and the settings of now; one under way stops at its next retrace.
  // The emulated PC reads the settings from the address when no run is under way, and tells
  // them before the run starts (a refused setting is said when the run refuses it).
  function runProgram() {
    again.hidden = true;
    ++view.runs;
    held = null; // the emulated PC lets a held retrace and a pause go when it restarts
    paused = false;
    currentModel = null;
    showResults();
    post({ type: 'run', query: location.search, picture: pictureFile?.bytes ?? null, builtin });
  }
  let ready = false; // once the emulated PC has started
  let nowReady;
  const whenReady = new Promise((resolve) => { nowReady = resolve; });
  const restartSoon = () => ready && runProgram();

  function settingsRead(read) {
    settings = read;
    refusal = settings.refusal || null;
    showModel();
    showPicture();
    showLoading(refusal ? null : `Loading the picture on ${modelOn()}…`);
  }

  function runStarted({ state }) {
    const warning = state.warnings ? ` Warning: ${state.warnings}.` : '';
    runningLine = `Running: any key ends a phase (a click or tap types Space).${warning}`;
    showRunning(true);
    showHeld();
  }

  function runEnded({ exitCode, state, output }) {
    showRunning(false);
    draw();
    showOutput(output); // what the program wrote after its last picture
    showLoading(null);
    if (exitCode === exitBadSetting) {
      refusal = state.message;
      say(refusal, true);
    } else if (exitCode !== restarted) {
      const meaning = state.meaning ? ` (${state.meaning})` : '';
      const why = state.message ? `: ${state.message}` : '';
      const advice = state.advice ? ` ${state.advice}` : '';
      const warning = state.warnings ? ` Warning: ${state.warnings}.` : '';
      const endWarning = state.endWarnings ? ` Warning: ${state.endWarnings}.` : '';
      say(`The program ended with exit code ${exitCode}${meaning}${why}.${warning}${endWarning}${advice}`);
      again.hidden = false;
      bringIntoView(again);
    }
  }

  // A picture's pixels, drawn or passed over, go back to the emulated PC to be used again.
  function giveBack(picture) {
    if (picture.rgba === null || picture.rgba.byteLength === 0) return;
    const buffer = picture.rgba;
    picture.rgba = null;
    post({ type: 'spare', buffer }, [buffer]);
  }

  // What the emulated PC tells.
  function hear({ data }) {
    switch (data.type) {
      case 'frame':
        if (latest !== null && latest.serial !== view.drawnSerial) giveBack(latest); // passed over
        latest = data;
        noteResult(data.reading);
        if (data.costs !== null) window.rotdemoCostBars?.(JSON.parse(data.costs)); // cost_bars.js
        drawSoon();
        break;
      case 'held':
        draw(); // the held picture, before anyone looks
        held = { retrace: data.retrace };
        showHeld();
        break;
      case 'ready':
        keyKinds = new Map(data.keys.split('\n').filter(Boolean).map((line) => {
          const [code, kind] = line.split('\t');
          return [code, Number(kind)];
        }));
        offerModels(data.models);
        noteVisibility();
        ready = true;
        nowReady();
        runProgram();
        break;
      case 'settings':
        settingsRead(data.settings);
        break;
      case 'compare': // compare= runs nothing here: each screen is a page of its own (compare.js)
        window.rotdemoCompare(data);
        break;
      case 'started':
        runStarted(data);
        break;
      case 'ended':
        runEnded(data);
        break;
      case 'failed':
        showRunning(false);
        showLoading(null);
        say(data.start ? `The page could not start: ${data.message}.`
          : `The emulated PC stopped: ${data.message}; reload the page to start again.`, true);
        break;
      case 'state':
      case 'gif':
      case 'picture':
        asked.get(data.id)(data.type === 'gif' ? data.bytes : data.type === 'state' ? data.state : data);
        asked.delete(data.id);
        break;
      case 'log':
        if (data.error) console.warn(data.line);
        else console.log(data.line);
        break;
      default:
        break;
    }
  }

  // ---- the picture: the built-in one, or the visitor's file, named on the page

  function showPicture() {
    if (pictureFile !== null) {
      pictureName.textContent = `Picture: your ${pictureFile.name}`;
      builtinButton.hidden = false;
      builtinButton.textContent = settings?.picture === false ? 'Use no picture (picture=none)' : 'Use the built-in picture';
    } else {
      pictureName.textContent = settings?.picture === false ? 'Picture: none (picture=none)' : 'Picture: the built-in one';
      builtinButton.hidden = true;
    }
  }

  // A file made the program's picture by the same code as rotdemo --picture: a PCX the program
  // takes as it is, any other image made a 100 x 100 picture of 256 colours. What that code does
  // not read (WebP, AVIF...) or is too large for the page's memory, the browser decodes: its
  // centred square, scaled down to at most largestSide pixels, is made the picture.
  const largestSide = 1024;
  const largestFileBytes = 4 << 20; // the page's code decodes only files this small itself
  // The emulated PC makes the picture (its answer: the picture's bytes, or why not).
  const made = (answer) => {
    if (answer.error !== undefined) throw new Error(answer.error);
    return new Uint8Array(answer.picture);
  };
  async function pictureOf(file) {
    let reason = 'the file is too large for the page';
    if (file.size <= largestFileBytes) {
      const bytes = await file.arrayBuffer();
      const answer = await ask('picture', { bytes }, [bytes]);
      if (answer.error === undefined) return made(answer);
      reason = answer.error;
    }
    let image;
    try {
      image = await createImageBitmap(file);
    } catch (error) {
      throw new Error(reason);
    }
    const side = Math.min(image.width, image.height);
    const size = Math.min(side, largestSide);
    const square = document.createElement('canvas');
    square.width = size;
    square.height = size;
    const drawing = square.getContext('2d');
    drawing.imageSmoothingQuality = 'high';
    drawing.drawImage(image, (image.width - side) / 2, (image.height - side) / 2, side, side, 0, 0, size, size);
    image.close();
    const rgba = drawing.getImageData(0, 0, size, size).data.buffer;
    const answer = await ask('picture', { rgba, size }, [rgba]);
    if (answer.error !== undefined) throw new Error(reason);
    return made(answer);
  }

  async function takeFile(file) {
    if (!file) return;
    await whenReady;
    let bytes;
    try {
      bytes = await pictureOf(file);
    } catch (error) {
      say(`The file ${file.name} could not be made a picture: ${error.message}.`, true);
      return;
    }
    pictureFile = { name: file.name, bytes };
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
    canvas.focus();
    restartSoon();
  });

  function offerModels(models) {
    const lines = models.split('\n').filter(Boolean);
    for (const line of lines) {
      const [name, chips] = line.split('\t');
      modelChoice.add(new Option(chips, name));
    }
    if (settings) showModel();
    modelChoice.disabled = false;
  }

  // The model the settings name, or the refused one said in the menu until another is chosen.
  function showModel() {
    for (const option of [...modelChoice.options]) if (option.disabled) option.remove();
    if (settings.cpu === '') {
      const refused = new Option(`${settings.refusedCpu}: not a model`, '', true, true);
      refused.disabled = true;
      modelChoice.add(refused, 0);
    }
    modelChoice.value = settings.cpu;
  }

  // The emulated PC's code and the picture, fetched with their progress shown over the screen;
  // the emulated PC starts in its worker once they are here.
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
    // The worker loads its scripts while the page fetches the emulated PC's code, with its
    // progress shown, and the built-in picture; the settings, read by the program, say whether
    // the picture is wanted.
    pc = new Worker('pc_worker.js');
    pc.onmessage = hear;
    pc.onerror = (event) => {
      event.preventDefault();
      showLoading(null);
      showRunning(false);
      say(`The page could not start: the emulated PC (pc_worker.js, rotdemo.js) could not be loaded or stopped (${event.message || 'no reason given'}). ${reloadAdvice}`, true);
    };
    const [wasmBinary, bytes] = await Promise.all([
      fetchShown('rotdemo.wasm', 'the emulated PC'),
      fetch('Quenabel.pcx').then((r) => {
        if (!r.ok) throw new Error(`the built-in picture (Quenabel.pcx) could not be loaded: the server answered ${r.status}`);
        return r.arrayBuffer();
      }),
    ]);
    builtin = new Uint8Array(bytes);
    post({ type: 'start', wasmBinary: wasmBinary.buffer }, [wasmBinary.buffer]);
  }
  const reloadAdvice = 'Reloading the page may help; if this page is your own build, build it again with tools/run-web.sh.';
  start().catch((error) => {
    if (pc !== null) pc.terminate(); // it waits for a start that will not come
    pc = null;
    showLoading(null);
    say(`The page could not start: ${error.message}. ${reloadAdvice}`, true);
  });
})();
