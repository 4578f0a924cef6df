// The page around the emulated PC (rotdemo.js): the canvas, the keyboard, the picture file,
// the settings from the address's query, and the clock, sleeps and yields the program's waits
// hand control back with. Nothing read here leaves the browser.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const box = document.getElementById('screen-box');
  const status = document.getElementById('status');
  const textView = document.getElementById('text');
  const folder = '/dos';
  const shapeWidth = 320; // 320 x 200 pixels shown 1.2 times as tall as wide (4:3)
  const shapeHeight = 240;

  // Key positions as USB HID keyboard usages, by the browser's key codes.
  const usages = {
    Enter: 0x28, Escape: 0x29, Backspace: 0x2a, Tab: 0x2b, Space: 0x2c, Minus: 0x2d,
    Equal: 0x2e, BracketLeft: 0x2f, BracketRight: 0x30, Backslash: 0x31, Semicolon: 0x33,
    Quote: 0x34, Backquote: 0x35, Comma: 0x36, Period: 0x37, Slash: 0x38, Insert: 0x49,
    Home: 0x4a, PageUp: 0x4b, Delete: 0x4c, End: 0x4d, PageDown: 0x4e, ArrowRight: 0x4f,
    ArrowLeft: 0x50, ArrowDown: 0x51, ArrowUp: 0x52, NumpadEnter: 0x58, Digit0: 0x27,
  };
  for (let i = 0; i < 26; ++i) usages['Key' + String.fromCharCode(65 + i)] = 0x04 + i;
  for (let i = 1; i <= 9; ++i) usages['Digit' + i] = 0x1d + i;
  for (let i = 1; i <= 12; ++i) usages['F' + i] = 0x39 + i;
  const spaceUsage = usages.Space;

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
  };

  const view = {
    firstFrameMs: null,
    drawnSerial: -1,
    state: () => (rotdemo ? JSON.parse(rotdemo.UTF8ToString(rotdemo._rotdemo_state())) : null),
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

  function say(line, refused) {
    status.textContent = line;
    status.classList.toggle('refused', Boolean(refused));
  }

  // Integer multiples of the 4:3 shape that fit the box (the whole screen when full).
  function fit() {
    const width = document.fullscreenElement ? window.innerWidth : document.body.clientWidth;
    const height = document.fullscreenElement ? window.innerHeight
      : window.innerHeight - document.getElementById('bar').offsetHeight;
    const scale = Math.max(1, Math.floor(Math.min(width / shapeWidth, height / shapeHeight)));
    canvas.style.width = shapeWidth * scale + 'px';
    canvas.style.height = shapeHeight * scale + 'px';
  }

  let rotdemo = null;
  function draw() {
    if (!rotdemo) return;
    const serial = rotdemo._rotdemo_render();
    if (serial === view.drawnSerial) return;
    view.drawnSerial = serial;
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
    textView.textContent = rotdemo.UTF8ToString(rotdemo._rotdemo_text()).replace(/\n$/, '');
    if (view.firstFrameMs === null) view.firstFrameMs = performance.now();
  }

  function frame() {
    draw();
    requestAnimationFrame(frame);
  }

  function type(usage, modifiers) {
    return rotdemo !== null && rotdemo._rotdemo_key(usage, modifiers) === 1;
  }

  window.addEventListener('keydown', (event) => {
    const usage = usages[event.code];
    if (usage === undefined || event.metaKey || event.target instanceof HTMLInputElement) return;
    const modifiers = (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0) |
      (event.getModifierState('CapsLock') ? 8 : 0);
    if (type(usage, modifiers) && !event.ctrlKey) event.preventDefault();
  });
  canvas.addEventListener('click', () => type(spaceUsage, 0));

  document.getElementById('full').addEventListener('click', () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else box.requestFullscreen();
  });
  window.addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);

  // The settings as ROTDEMO_* lines, the page's own ones apart.
  function readQuery() {
    const query = new URLSearchParams(location.search);
    const settings = { lines: [], picture: true, holds: [], error: null };
    for (const [name, value] of query) {
      if (name === 'picture') {
        if (value !== 'none') settings.error = `bad setting picture="${value}": expected none`;
        settings.picture = false;
      } else if (name === 'hold') {
        for (const item of value.split(',')) {
          if (!/^\d+$/.test(item)) settings.error = `bad setting hold="${value}": expected retrace numbers`;
          settings.holds.push(Number(item));
        }
      } else if (/^\w+$/.test(name)) {
        settings.lines.push(`ROTDEMO_${name.toUpperCase()}=${value.replace(/\n/g, ' ')}`);
      } else {
        settings.error = `bad setting ${JSON.stringify(name)}: not a setting's name`;
      }
    }
    return settings;
  }

  const settings = readQuery();
  let picture = null; // the bytes of the picture file, or null for an empty folder
  let run = Promise.resolve();

  function fillFolder() {
    const fs = rotdemo.FS;
    for (const name of fs.readdir(folder)) {
      if (name !== '.' && name !== '..') fs.unlink(`${folder}/${name}`);
    }
    if (picture) fs.writeFile(`${folder}/QUENABEL.PCX`, picture);
  }

  async function runProgram() {
    fillFolder();
    const running = rotdemo.ccall('rotdemo_run', 'number', ['string'],
      [settings.lines.join('\n')], { async: true });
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
    if (exitCode === 64) say(state.message, true);
    else if (exitCode !== -1) { // -1: the page stopped it to start it again
      const why = state.message ? `: ${state.message}` : '.';
      say(`The program ended with exit code ${exitCode}${why}${warning}`);
    }
  }

  // A new picture file restarts the program with it. Files dropped while a restart is under
  // way join it: the run that starts takes the latest.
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
  function restartWith(bytes) {
    picture = bytes;
    if (rotdemo !== null && restarting === null) restarting = restart();
  }

  async function takeFile(file) {
    if (!file) return;
    try {
      restartWith(new Uint8Array(await file.arrayBuffer()));
    } catch (error) {
      say(`The file ${file.name} could not be read: ${error.message}`, true);
    }
  }
  document.getElementById('choose').addEventListener('change', (event) => {
    takeFile(event.target.files[0]);
    event.target.value = '';
  });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    takeFile(event.dataTransfer.files[0]);
  });

  async function start() {
    fit();
    if (settings.error) {
      say(settings.error, true);
      return;
    }
    const [module, bytes] = await Promise.all([
      createRotdemo({ page }),
      settings.picture ? fetch('Quenabel.pcx').then((r) => r.arrayBuffer()) : null,
    ]);
    if (picture === null && bytes) picture = new Uint8Array(bytes);
    rotdemo = module;
    rotdemo.FS.mkdir(folder);
    for (const retrace of settings.holds) rotdemo._rotdemo_hold_at(retrace);
    requestAnimationFrame(frame);
    run = runProgram();
  }
  start().catch((error) => say(`The page could not start: ${error}`, true));
})();
