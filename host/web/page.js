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
  const costsView = document.getElementById('costs');
  const modelChoice = document.getElementById('model');
  const again = document.getElementById('again');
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

  let hidden = false;
  let shownAgain = null;
  let whenShown = Promise.resolve();
  function noteVisibility() {
    if (document.hidden && !hidden) {
      hidden = true;
      stopClock();
      whenShown = new Promise((resolve) => { shownAgain = resolve; });
    } else if (!document.hidden && hidden) {
      hidden = false;
      startClock();
      shownAgain();
    }
  }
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
      await whenShown;
    },
    // Back to the page at once (a message, not a timer, which would wait at least 4 ms).
    yieldToPage: async () => {
      await new Promise((resolve) => { yields.push(resolve); channel.port2.postMessage(0); });
      await whenShown;
    },
    hold: (retrace) => new Promise((resolve) => {
      draw();
      stopClock();
      held = { retrace, resolve };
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
    reading: () => (rotdemo ? JSON.parse(rotdemo.UTF8ToString(rotdemo._rotdemo_reading())) : null),
    held: () => (held ? held.retrace : null),
    resume: () => {
      const h = held;
      held = null;
      if (!h) return;
      startClock();
      h.resolve();
    },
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

  // Whole device pixels for every emulated column: the largest integer multiple of the 4:3
  // shape, in device pixels, that fits beside the text (the whole screen when full), centred
  // on the device pixel grid.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement !== null;
    const area = box.getBoundingClientRect();
    const height = full ? area.height : window.innerHeight - (area.top + window.scrollY) - 8;
    const scale = Math.max(1, Math.floor(Math.min(area.width * ratio / shapeWidth, height * ratio / shapeHeight)));
    const width = shapeWidth * scale / ratio;
    const tall = shapeHeight * scale / ratio;
    canvas.style.width = `${width}px`;
    canvas.style.height = `${tall}px`;
    // A margin onto the grid; the layout cuts lengths down to its 1/64 units, so a little more.
    const onGrid = (from, edge) => `${(Math.round(edge * ratio) + 1 / 128) / ratio - from}px`;
    frame.style.marginLeft = onGrid(area.left, area.left + (area.width - width) / 2);
    frame.style.marginTop = onGrid(area.top, area.top + (full ? (area.height - tall) / 2 : 0));
  }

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
      }
      const start = rotdemo._rotdemo_pixels();
      const pixels = new Uint8ClampedArray(rotdemo.HEAPU8.buffer, start, width * height * 4);
      context.putImageData(new ImageData(pixels, width, height), 0, 0);
    }
    setText(textView, rotdemo.UTF8ToString(rotdemo._rotdemo_text()).replace(/\n$/, ''));
    showOutput();
    const readout = rotdemo.UTF8ToString(rotdemo._rotdemo_readout());
    if (readout !== readoutView.textContent) {
      readoutView.textContent = readout;
      keepCost(JSON.parse(rotdemo.UTF8ToString(rotdemo._rotdemo_reading())));
    }
    if (!loading.hidden && !rotdemo._rotdemo_blank()) loading.hidden = true;
    if (view.firstFrameMs === null) view.firstFrameMs = performance.now();
  }

  // Each phase's latest rate stays listed when the next begins, so that the three methods' costs
  // can be read side by side: the readout's reading gives the caption and the rate.
  let costs = new Map();
  function keepCost({ caption, rate }) {
    if (caption === '' || rate === '') return;
    costs.set(caption, rate);
    const lines = [...costs].map(([phase, cost]) => `${phase}: ${cost}`);
    if (lines.join('\n') === [...costsView.children].map((item) => item.textContent).join('\n')) return;
    costsView.replaceChildren(...[...costs].map(([phase, cost]) => {
      const item = document.createElement('li');
      const name = item.appendChild(document.createElement('span'));
      name.lang = 'fr';
      name.textContent = phase;
      item.append(`: ${cost}`);
      return item;
    }));
  }

  // What the program wrote to standard output, as the native program gives it.
  function showOutput() {
    const output = rotdemo.UTF8ToString(rotdemo._rotdemo_output());
    setText(outputView, output.replace(/\n$/, ''));
    outputBox.hidden = output === '';
  }

  // The keys the browser and the page keep for themselves, whatever has the focus.
  function browserKey(event) {
    return event.metaKey || ['Tab', 'F5', 'F11'].includes(event.code) ||
      (event.code === 'Escape' && document.fullscreenElement !== null);
  }

  function type(code, modifiers) {
    if (rotdemo === null || !/^\w{1,31}$/.test(code)) return false;
    const at = rotdemo._rotdemo_key_code();
    for (let i = 0; i < code.length; ++i) rotdemo.HEAPU8[at + i] = code.charCodeAt(i);
    rotdemo.HEAPU8[at + code.length] = 0;
    if (rotdemo._rotdemo_key(at, modifiers) !== 1) return false;
    ++view.typed;
    return true;
  }

  // Keys go to the emulated PC while the screen has the focus and the program runs; only a
  // key it takes is kept from the browser, and never a Ctrl or Alt shortcut.
  canvas.addEventListener('keydown', (event) => {
    if (browserKey(event)) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState('CapsLock') ? 8 : 0);
    if (type(event.code, modifiers) && !event.ctrlKey && !event.altKey) event.preventDefault();
  });
  canvas.addEventListener('click', () => {
    canvas.focus();
    type('Space', 0);
  });

  document.getElementById('full').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else box.requestFullscreen().then(() => canvas.focus());
  });
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  // What the address sets, as the program's settings read it: the refusal's line, the processor
  // model (empty when refused, and then the refused value quoted) and whether the built-in
  // picture is wanted.
  function readSettings() {
    const query = location.search;
    const read = JSON.parse(rotdemo.ccall('rotdemo_settings', 'string', ['string'], [query]));
    return { query, ...read };
  }

  let settings = null; // once the program is loaded
  let picture = null; // the bytes of the picture file, or null for an empty folder
  let run = Promise.resolve();
  let refusal = null; // why the program does not start, while a setting is refused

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

  // Read when no run is under way (a call with a string takes stack while a run waits).
  function takeSettings() {
    settings = readSettings();
    refusal = settings.refusal || null;
    showModel();
  }

  async function runProgram() {
    again.hidden = true;
    takeSettings(); // a refused setting is said when the run refuses it
    fillFolder();
    ++view.runs;
    costs = new Map();
    costsView.replaceChildren();
    loading.textContent = `Loading the picture on ${modelOn()}…`;
    loading.hidden = Boolean(refusal);
    const running = rotdemo.ccall('rotdemo_run', 'number', ['string'], [settings.query], { async: true });
    // The settings are read before the program's first wait hands control back.
    const { warnings } = view.state();
    const warning = warnings ? ` Warning: ${warnings}.` : '';
    say(`Running: any key ends a phase (a click or tap types Space).${warning}`);
    let exitCode;
    try {
      exitCode = await running;
    } catch (error) {
      say(`The emulated PC stopped: ${error.message}; reload the page to start again.`, true);
      return;
    }
    const state = view.state();
    draw();
    showOutput();
    loading.hidden = true;
    if (exitCode === exitBadSetting) {
      refusal = state.message;
      say(refusal, true);
    } else if (exitCode !== restarted) {
      const meaning = state.meaning ? ` (${state.meaning})` : '';
      const why = state.message ? `: ${state.message}` : '';
      const advice = state.advice ? ` ${state.advice}` : '';
      say(`The program ended with exit code ${exitCode}${meaning}${why}.${warning}${advice}`);
      again.hidden = false;
    }
  }

  // A restart stops the run at its next retrace and starts it again with the picture and the
  // settings of now. Restarts asked for while one is under way join it.
  let restarting = null;
  async function restart() {
    rotdemo._rotdemo_stop();
    stopping = true;
    if (wake) wake();
    view.resume();
    await run;
    stopping = false;
    restarting = null;
    run = runProgram();
  }
  function restartSoon() {
    if (rotdemo !== null && restarting === null) restarting = restart();
  }

  // A file made the program's picture by the same code as rotdemo --picture: a PCX the program
  // takes as it is, any other image made a 100 x 100 picture of 256 colours. What that code does
  // not read (WebP, AVIF...) or is too large for the page's memory, the browser decodes: its
  // centred square, scaled down to at most largestSide pixels, is made the picture.
  const largestSide = 1024;
  const largestFileBytes = 4 << 20; // the page's code decodes only files this small itself
  let moduleReady;
  const ready = new Promise((resolve) => { moduleReady = resolve; });
  function madePicture() {
    const at = rotdemo._rotdemo_picture();
    return rotdemo.HEAPU8.slice(at, at + rotdemo._rotdemo_picture_size());
  }
  async function pictureOf(file) {
    let reason = 'the file is too large for the page';
    if (file.size <= largestFileBytes) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      rotdemo.HEAPU8.set(bytes, rotdemo._rotdemo_picture_buffer(bytes.length));
      if (rotdemo._rotdemo_picture_from_file() >= 0) return madePicture();
      reason = rotdemo.UTF8ToString(rotdemo._rotdemo_picture_error());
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
    const rgba = drawing.getImageData(0, 0, size, size).data;
    rotdemo.HEAPU8.set(rgba, rotdemo._rotdemo_picture_buffer(rgba.length));
    if (rotdemo._rotdemo_picture_from_rgba(size, size) < 0) throw new Error(reason);
    return madePicture();
  }

  async function takeFile(file) {
    if (!file) return;
    await ready;
    try {
      picture = await pictureOf(file);
    } catch (error) {
      say(`The file ${file.name} could not be made a picture: ${error.message}.`, true);
      return;
    }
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

  function offerModels() {
    const lines = rotdemo.UTF8ToString(rotdemo._rotdemo_cpu_models()).split('\n').filter(Boolean);
    for (const line of lines) {
      const [name, chips] = line.split('\t');
      modelChoice.add(new Option(chips, name));
    }
    showModel();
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

  async function start() {
    fit();
    canvas.focus({ preventScroll: true });
    if (location.protocol === 'file:') {
      say('This page needs to be served, not opened as a file: run tools/run-web.sh and open the address it gives.', true);
      return;
    }
    // The built-in picture comes with the program; the settings, read by the program, say
    // whether it is wanted.
    const [module, bytes] = await Promise.all([
      createRotdemo({ page }),
      fetch('Quenabel.pcx').then((r) => r.arrayBuffer()),
    ]);
    rotdemo = module;
    moduleReady();
    settings = readSettings();
    if (picture === null && settings.picture) picture = new Uint8Array(bytes);
    rotdemo.FS.mkdir(folder);
    offerModels();
    run = runProgram();
  }
  start().catch((error) => say(`The page could not start: ${error}`, true));
})();
