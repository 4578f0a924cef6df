// The emulated PC (rotdemo.js) off the page's thread, so that the page's own thread is free to
// show every picture: the program runs here, its waits handing control back to this worker,
// the clock, sleeps and yields they wait with are here, and each new picture goes to the page
// (page.js), which draws it at its next frame. The page's keys, picture file, pauses, holds and
// restarts come as messages.
'use strict';

importScripts('rotdemo.js');

const folder = '/dos';
const post = (message, transfer) => postMessage(message, transfer || []);

// The clock leaves out the time the page spent hidden, paused or held at a retrace: the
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

// The program goes on only while the page is shown and not paused: its sleeps and yields wait
// at this gate, and the clock stops while it is shut.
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

const channel = new MessageChannel();
const yields = [];
channel.port1.onmessage = () => yields.shift()();

let rotdemo = null;
let held = null;
let stopping = false;
let wake = null;

// Each new picture goes to the page as the program draws it, and the page shows the latest at
// its next frame; pictures closer together than any display shows them (virtual timing draws
// thousands a second) are sent as one, the latest, at the program's next wait. Until a picture
// shows something, the page is told it is blank.
const minFrameGapMs = 1000 / 120;
// The pictures' buffers, back from the page once it has drawn them or passed them over: reused,
// so that seventy pictures a second make no garbage.
const spares = [];
let sentSerial = -1;
let sentMs = -Infinity;
let frameDue = false;
let seenSomething = false;
function pictureChanged() {
  if (performance.now() - sentMs < minFrameGapMs) frameDue = true;
  else sendFrame();
}
// Where the phases' cycles went (the dump's "phases"), when it changed since the last picture.
let sentCosts = '';
function costsIfNew() {
  const costs = rotdemo.UTF8ToString(rotdemo._rotdemo_phase_costs());
  if (costs === sentCosts) return null;
  sentCosts = costs;
  return costs;
}
function sendFrame() {
  frameDue = false;
  if (!rotdemo) return;
  const serial = rotdemo._rotdemo_render();
  if (serial === sentSerial) return;
  sentSerial = serial;
  sentMs = performance.now();
  const width = rotdemo._rotdemo_width();
  const height = rotdemo._rotdemo_height();
  const start = rotdemo._rotdemo_pixels();
  const size = width * height * 4;
  let rgba = null;
  if (width) {
    rgba = spares.length && spares[spares.length - 1].byteLength === size ? spares.pop() : new ArrayBuffer(size);
    new Uint8Array(rgba).set(rotdemo.HEAPU8.subarray(start, start + size));
  }
  if (!seenSomething) seenSomething = !rotdemo._rotdemo_blank();
  post({
    type: 'frame',
    serial,
    width,
    height,
    rgba,
    blank: !seenSomething,
    text: rotdemo.UTF8ToString(rotdemo._rotdemo_text()),
    output: rotdemo.UTF8ToString(rotdemo._rotdemo_output()),
    readout: rotdemo.UTF8ToString(rotdemo._rotdemo_readout()),
    reading: JSON.parse(rotdemo.UTF8ToString(rotdemo._rotdemo_reading())),
    costs: costsIfNew(),
  }, rgba ? [rgba] : []);
}

const page = {
  now: () => (stoppedSince === null ? performance.now() : stoppedSince) - stoppedMs,
  // A stop for a new picture cuts the sleeps short, so that the run ends at its next retrace.
  sleep: async (ms) => {
    if (frameDue) sendFrame();
    if (stopping) return;
    await new Promise((resolve) => {
      wake = resolve;
      setTimeout(resolve, ms);
    });
    wake = null;
    await gate.whenOpen;
  },
  // Back to the worker's messages at once (a message, not a timer, which would wait at least
  // 4 ms).
  yieldToPage: async () => {
    if (frameDue) sendFrame();
    await new Promise((resolve) => { yields.push(resolve); channel.port2.postMessage(0); });
    await gate.whenOpen;
  },
  hold: (retrace) => new Promise((resolve) => {
    sendFrame();
    stopClock();
    held = { retrace, resolve };
    post({ type: 'held', retrace });
  }),
  screenChanged: pictureChanged,
};

function resume() {
  const h = held;
  held = null;
  if (!h) return;
  startClock();
  h.resolve();
}

const state = () => JSON.parse(rotdemo.UTF8ToString(rotdemo._rotdemo_state()));

function fillFolder(picture) {
  const fs = rotdemo.FS;
  for (const name of fs.readdir(folder)) {
    if (name !== '.' && name !== '..') fs.unlink(`${folder}/${name}`);
  }
  if (picture) fs.writeFile(`${folder}/QUENABEL.PCX`, picture);
}

// One run, with the settings of the address's query: they are read (and told to the page) when
// no run is under way, as a call with a string takes stack while a run waits; the picture is
// the visitor's, or the built-in one unless the settings want none. The run is told to the page
// as it starts (its settings are read before the program's first wait hands control back) and
// ends.
async function runProgram(job) {
  const settings = JSON.parse(rotdemo.ccall('rotdemo_settings', 'string', ['string'], [job.query]));
  post({ type: 'settings', settings });
  const compare = JSON.parse(rotdemo.ccall('rotdemo_compare', 'string', ['string'], [job.query]));
  if (compare.screens.length) {
    post({ type: 'compare', ...compare });
    return;
  }
  fillFolder(job.picture ?? (settings.picture ? job.builtin : null));
  seenSomething = false;
  const finished = rotdemo.ccall('rotdemo_run', 'number', ['string'], [job.query], { async: true });
  post({ type: 'started', state: state() });
  let exitCode;
  try {
    exitCode = await finished;
  } catch (error) {
    post({ type: 'failed', message: error.message });
    return;
  }
  sendFrame();
  post({ type: 'ended', exitCode, state: state(), output: rotdemo.UTF8ToString(rotdemo._rotdemo_output()) });
}

// A restart stops the run at its next retrace and starts it again with the latest job asked
// for. Restarts asked for while one is under way join it.
let run = Promise.resolve();
let restarting = null;
let nextJob = null;
async function restart() {
  rotdemo._rotdemo_stop();
  stopping = true;
  if (wake) wake();
  setGate('paused', false);
  resume();
  await run;
  stopping = false;
  restarting = null;
  run = runProgram(nextJob);
}

async function start({ wasmBinary }) {
  try {
    rotdemo = await createRotdemo({
      page,
      wasmBinary,
      print: (line) => post({ type: 'log', line }),
      printErr: (line) => post({ type: 'log', line, error: true }),
    });
  } catch (error) {
    post({ type: 'failed', message: `the emulated PC (rotdemo.wasm) would not start in this browser (${error.message || error})`, start: true });
    return;
  }
  rotdemo.FS.mkdir(folder);
  post({
    type: 'ready',
    models: rotdemo.UTF8ToString(rotdemo._rotdemo_cpu_models()),
    keys: rotdemo.UTF8ToString(rotdemo._rotdemo_key_kinds()),
  });
}

// The run so far as an animated GIF, the native program's recording of it; empty before a
// picture in mode 13h.
function gifSoFar() {
  if (rotdemo === null) return new ArrayBuffer(0);
  const size = rotdemo._rotdemo_make_gif();
  const at = rotdemo._rotdemo_gif_bytes();
  const bytes = rotdemo.HEAPU8.slice(at, at + size).buffer;
  rotdemo._rotdemo_gif_taken();
  return bytes;
}

// A file made the program's picture by the same code as rotdemo --picture (a PCX kept as it
// is, any other image it reads made 100 x 100 in 256 colours), or an image the page's browser
// decoded (rgba, size x size); the picture's bytes, or why not.
function pictureFrom({ bytes, rgba, size }) {
  const given = new Uint8Array(bytes || rgba);
  rotdemo.HEAPU8.set(given, rotdemo._rotdemo_picture_buffer(given.length));
  const made = bytes ? rotdemo._rotdemo_picture_from_file() : rotdemo._rotdemo_picture_from_rgba(size, size);
  if (made < 0) return { error: rotdemo.UTF8ToString(rotdemo._rotdemo_picture_error()) };
  const at = rotdemo._rotdemo_picture();
  return { picture: rotdemo.HEAPU8.slice(at, at + rotdemo._rotdemo_picture_size()).buffer };
}

// Keys are written where rotdemo_key reads them (a call with a string argument would take
// stack while the program's wait holds it).
function type(code, modifiers) {
  if (rotdemo === null || !/^\w{1,31}$/.test(code)) return;
  const at = rotdemo._rotdemo_key_code();
  for (let i = 0; i < code.length; ++i) rotdemo.HEAPU8[at + i] = code.charCodeAt(i);
  rotdemo.HEAPU8[at + code.length] = 0;
  rotdemo._rotdemo_key(at, modifiers);
}

onmessage = ({ data }) => {
  switch (data.type) {
    case 'start':
      start(data);
      break;
    case 'run':
      nextJob = data;
      if (rotdemo !== null && restarting === null) restarting = restart();
      break;
    case 'key':
      type(data.code, data.modifiers);
      break;
    case 'gate':
      setGate(data.reason, data.shut);
      break;
    case 'resume':
      resume();
      break;
    case 'spare':
      if (spares.length < 4) spares.push(data.buffer);
      break;
    case 'state':
      post({ type: 'state', id: data.id, state: rotdemo ? state() : null });
      break;
    case 'picture': {
      const answer = pictureFrom(data);
      post({ type: 'picture', id: data.id, ...answer }, answer.picture ? [answer.picture] : []);
      break;
    }
    case 'gif': {
      const bytes = gifSoFar();
      post({ type: 'gif', id: data.id, bytes }, [bytes]);
      break;
    }
    default:
      break;
  }
};
