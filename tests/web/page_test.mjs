// The web page in headless Chromium (the system's browser, driven by playwright-core), checked
// against the native program's runs of the same settings.
//
//   node page_test.mjs SITE NATIVE_BINARY SOURCE_DIR WORK_DIR
//
// SITE is the built page's folder, NATIVE_BINARY the native rotdemo, WORK_DIR a scratch folder
// for the native runs and the screenshots of failures.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import { chromium } from 'playwright-core';

const [site, nativeBinary, sourceDir, workDir] = process.argv.slice(2).map((p) => path.resolve(p));
const assets = path.join(sourceDir, 'assets');
const hostileFile = path.join(sourceDir, 'fuzz/corpus/pcx/refuses_256x257_in_100x100_target');
const budgetBytes = 400 * 1024;
const firstFrameLimitMs = 1000;
const refreshHz = 70.086;
const busyLimit = 0.25; // of the page's main thread, while a frame is drawn at every retrace
// Of one core, for all the browser's processes together, while a new frame comes at every retrace:
// a page that spun, its worker or its main thread, would take a whole core more; headless
// Chromium's software compositing of 70 new frames a second takes 30-51% of one here, and up to
// 84% on two cores shared with the test and a second test suite (the main thread's own share is
// held under busyLimit besides).
const cpuLimit = 1.0;

// ---- the native program's runs

function runNative(folder, variables, args = []) {
  const env = { PATH: process.env.PATH, ROTDEMO_DISPLAY: 'headless', ...variables };
  const run = spawnSync(nativeBinary, args, { cwd: folder, env, encoding: 'utf8' });
  if (run.error) throw run.error;
  const screen = run.stderr.split('\n').filter((line) => !line.startsWith('rotdemo: ')).join('\n');
  return { exitCode: run.status, screen: screen.replace(/\n$/, ''), output: run.stdout.replace(/\n$/, '') };
}

function folderWith(name, file) {
  const folder = fs.mkdtempSync(path.join(workDir, `${name}-`));
  if (file) fs.copyFileSync(file, path.join(folder, 'QUENABEL.PCX'));
  return folder;
}

// ---- a static server for the page's folder (what tools/run-web.sh serves with Python)

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
function serve(folder) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://x').pathname).replace(/^\/$/, '/index.html');
    const file = path.join(folder, path.normalize(name));
    if (!file.startsWith(folder) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
    response.end(fs.readFileSync(file));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// ---- the page

const browserPath = process.env.CHROMIUM || '/usr/bin/chromium';
const browserArgs = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync'];
let browser;
let address;

// A page with its console kept; an error in it fails the test that opened it. options: the
// page's (playwright's newPage), and init, a script to run in the page before its own.
async function openPage(query, { init, ...options } = {}) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 }, ...options });
  if (init) await page.addInitScript(init);
  page.log = [];
  page.on('console', (message) => page.log.push(`${message.type()}: ${message.text()}`));
  page.on('response', (r) => { if (r.status() >= 400) page.log.push(`error: HTTP ${r.status()} ${r.url()}`); });
  page.on('pageerror', (error) => page.log.push(`pageerror: ${error.message}`));
  await page.goto(`${address}/${query}`);
  return page;
}

function state(page) {
  return page.evaluate(() => window.rotdemo.state());
}

async function until(page, what, test, timeoutMs = 20000) {
  const start = Date.now();
  for (;;) {
    const value = await page.evaluate(async () => ({
      held: window.rotdemo.held(),
      state: await window.rotdemo.state(),
      status: document.getElementById('status').textContent,
      text: document.getElementById('text').textContent,
      output: document.getElementById('output').textContent,
      loading: document.getElementById('loading').hidden ? null : document.getElementById('loading').textContent,
    }));
    if (value.state && test(value)) return value;
    if (Date.now() - start > timeoutMs) throw new Error(`timed out waiting for ${what}: ${JSON.stringify(value)}`);
    await page.waitForTimeout(20);
  }
}

const ended = (value) => value.state.exitCode >= 0 && !value.state.running;

// The canvas's pixels against a capture's, both read in the page (RGBA, no colour management).
function compareWithCapture(page, capture) {
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const image = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const canvas = document.getElementById('screen');
    if (canvas.width !== image.width || canvas.height !== image.height) {
      return `canvas ${canvas.width}x${canvas.height}, capture ${image.width}x${image.height}`;
    }
    const scratch = new OffscreenCanvas(image.width, image.height).getContext('2d');
    scratch.drawImage(image, 0, 0);
    const want = scratch.getImageData(0, 0, image.width, image.height).data;
    const got = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let differ = 0;
    let first = -1;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) {
        if (first < 0) first = i / 4;
        ++differ;
      }
    }
    return differ === 0 ? null : `${differ} pixels differ, the first at (${first % image.width}, ${Math.floor(first / image.width)})`;
  }, fs.readFileSync(capture).toString('base64'));
}

// What the page shows, screenshot in device pixels, against the canvas: every emulated column
// the same whole number of device pixels wide (every device column checked at each row's
// centre), the picture shown at 4:3. The drawing is looked for where it is, within two device
// pixels of its layout box: the compositor may place it a pixel off the box's rounding.
async function compareShownWithCanvas(page) {
  const shot = await page.screenshot();
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const whole = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
      { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
    const scratch = new OffscreenCanvas(whole.width, whole.height).getContext('2d');
    scratch.drawImage(whole, 0, 0);
    const all = scratch.getImageData(0, 0, whole.width, whole.height).data;
    const canvas = document.getElementById('screen');
    const place = canvas.getBoundingClientRect();
    const device = (length) => Math.round(length * window.devicePixelRatio);
    const width = device(place.width);
    const height = device(place.height);
    const pixels = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    if (width * 3 !== height * 4 || width % canvas.width !== 0) {
      return `shown at ${width}x${height}, not an integer multiple of ${canvas.width} wide at 4:3`;
    }
    const sx = width / canvas.width;
    const sy = height / canvas.height;
    const mismatch = (left, top) => {
      for (let y = 0; y < canvas.height; ++y) {
        const row = top + Math.floor((y + 0.5) * sy);
        for (let column = 0; column < width; ++column) {
          const at = (row * whole.width + left + column) * 4;
          const x = Math.floor(column / sx);
          const from = (y * canvas.width + x) * 4;
          for (let c = 0; c < 3; ++c) {
            if (all[at + c] !== pixels[from + c]) return `device column ${column} of row ${y} does not show pixel (${x}, ${y}): ${all.slice(at, at + 3)} for ${pixels.slice(from, from + 3)}, ${width}x${height}`;
          }
        }
      }
      return null;
    };
    const left = device(place.left);
    const top = device(place.top);
    const first = mismatch(left, top);
    if (first === null) return null;
    for (let dy = -2; dy <= 2; ++dy) {
      for (let dx = -2; dx <= 2; ++dx) {
        if ((dx || dy) && mismatch(left + dx, top + dy) === null) return null;
      }
    }
    return first;
  }, shot.toString('base64'));
}

// ---- the tests

const tests = {};

tests['the page files fit the budget, gzip-compressed'] = async () => {
  let total = 0;
  for (const name of fs.readdirSync(site)) {
    total += zlib.gzipSync(fs.readFileSync(path.join(site, name)), { level: 9 }).length;
  }
  console.log(`  ${(total / 1024).toFixed(1)} KiB gzip-compressed, budget ${budgetBytes / 1024} KiB`);
  if (total > budgetBytes) throw new Error(`${total} bytes over the budget of ${budgetBytes}`);
};

tests['the canvas at chosen retraces equals the native captures, in all three phases'] = async () => {
  const frames = path.join(workDir, 'frames');
  fs.rmSync(frames, { recursive: true, force: true });
  // On the default processor model the first frame shows at retrace 59 and the phases draw a
  // frame every 54, 14 and 10 retraces; these are the first frames, frames of each phase and
  // retraces between them.
  const keys = '120,240,360';
  const native = runNative(assets, { ROTDEMO_KEYS: keys, ROTDEMO_RECORD: frames });
  if (native.exitCode !== 0) throw new Error(`the native run ended with ${native.exitCode}`);
  const retraces = [2, 5, 59, 114, 150, 169, 183, 211, 250, 263, 303, 353];
  const page = await openPage(`?timing=virtual&keys=${keys}&hold=${retraces.join(',')}`);
  for (const retrace of retraces) {
    const held = await until(page, `retrace ${retrace}`, (v) => v.held === retrace);
    // Before the first frame (retrace 59) a line says what comes, over the black screen.
    const loading = retrace < 59 ? 'Loading the picture on an i386DX-33 + i387DX…' : null;
    if (held.loading !== loading) throw new Error(`retrace ${retrace}: the loading line is ${JSON.stringify(held.loading)}`);
    const capture = path.join(frames, `${String(retrace).padStart(6, '0')}.png`);
    const difference = await compareWithCapture(page, capture);
    if (difference) throw new Error(`retrace ${retrace}: ${difference}`);
    if (retrace === 183) {
      const shown = await compareShownWithCanvas(page);
      if (shown) throw new Error(`retrace 183 on the page: ${shown}`);
    }
    await page.evaluate(() => window.rotdemo.resume());
  }
  const end = await until(page, 'the end of the run', ended);
  if (end.state.exitCode !== 0) throw new Error(`exit code ${end.state.exitCode}`);
  return page;
};

tests['typed keys end the phases, and the last stays in the keyboard buffer'] = async () => {
  const native = runNative(assets, { ROTDEMO_KEYS: '30,60,90:x', ROTDEMO_DUMP: path.join(workDir, 'keys.json') });
  const dump = JSON.parse(fs.readFileSync(path.join(workDir, 'keys.json'), 'utf8'));
  // Real timing: a virtual-timing run would end 1,000 retraces after the last key, which it
  // can reach between two key presses.
  const page = await openPage('');
  await until(page, 'the first phase', (v) => v.state.mode === 0x13 && v.state.retrace > 5);
  await page.locator('#screen').click(); // a click types Space
  await page.waitForTimeout(100);
  await page.keyboard.press('Enter');
  await page.waitForTimeout(100);
  await page.keyboard.press('x');
  const end = await until(page, 'the end of the run', ended);
  if (end.state.exitCode !== native.exitCode) throw new Error(`exit code ${end.state.exitCode}, native ${native.exitCode}`);
  const left = JSON.stringify(end.state.keyboard);
  if (left !== JSON.stringify(dump.keyboard_buffer)) throw new Error(`keyboard buffer ${left}, native ${JSON.stringify(dump.keyboard_buffer)}`);
  if (end.state.mode !== dump.video_mode) throw new Error(`mode ${end.state.mode}, native ${dump.video_mode}`);
  return page;
};

tests['a virtual-timing run without keys stops at retrace 1,000 with exit code 124, as headless'] = async () => {
  const native = runNative(assets, {});
  if (native.exitCode !== 124) throw new Error(`the native run ended with ${native.exitCode}`);
  const page = await openPage('?timing=virtual');
  const end = await until(page, 'the idle stop', ended);
  if (end.state.exitCode !== native.exitCode) throw new Error(`exit code ${end.state.exitCode}, native ${native.exitCode}`);
  if (end.state.retrace !== 1000) throw new Error(`stopped at retrace ${end.state.retrace}`);
  const line = 'stopped at retrace 1000: in virtual timing, 1,000 retraces after the last key (give more keys with keys=...)';
  if (end.state.message !== line) throw new Error(`the message reads ${JSON.stringify(end.state.message)}`);
  return page;
};

const missingReport = "Erreur lors de chargement d'une image PCX :\n└> Fichier introuvable.\n(fichier:'Quenabel.pcx')";

tests['picture=none shows the missing-file report'] = async () => {
  const native = runNative(folderWith('empty'), {});
  if (native.screen !== missingReport) throw new Error(`the native report reads ${JSON.stringify(native.screen)}`);
  const page = await openPage('?picture=none');
  const end = await until(page, 'the report', ended);
  if (end.text !== missingReport) throw new Error(`the page shows ${JSON.stringify(end.text)}`);
  if (end.state.exitCode !== native.exitCode) throw new Error(`exit code ${end.state.exitCode}, native ${native.exitCode}`);
  if (end.state.mode !== 3) throw new Error(`mode ${end.state.mode}`);
  return page;
};

// Drops a file on the page as a person would.
function drop(page, file) {
  return page.evaluate(([base64, name]) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const transfer = new DataTransfer();
    transfer.items.add(new File([bytes], name));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, [fs.readFileSync(file).toString('base64'), path.basename(file)]);
}

tests['a dropped hostile PCX shows its report, and the page goes on'] = async () => {
  const native = runNative(folderWith('hostile', hostileFile), {});
  const page = await openPage('');
  await until(page, 'the first phase', (v) => v.state.mode === 0x13);
  await drop(page, hostileFile);
  const report = await until(page, 'the report', (v) => ended(v) && v.text !== '');
  if (report.text !== native.screen) throw new Error(`the page shows ${JSON.stringify(report.text)}, native ${JSON.stringify(native.screen)}`);
  if (report.state.exitCode !== native.exitCode) throw new Error(`exit code ${report.state.exitCode}, native ${native.exitCode}`);
  await drop(page, path.join(assets, 'Quenabel.pcx'));
  await until(page, 'the first phase again', (v) => v.state.running && v.state.mode === 0x13 && v.state.retrace > 3);
  for (let i = 0; i < 3; ++i) {
    await page.keyboard.press('Space');
    await page.waitForTimeout(100);
  }
  const end = await until(page, 'the end of the run', ended);
  if (end.state.exitCode !== 0) throw new Error(`exit code ${end.state.exitCode} after the good picture`);
  return page;
};

tests['a dropped PNG is made the picture that rotdemo --picture makes of it'] = async () => {
  // A PNG of the native program's own: a capture of the demo's third phase.
  const frames = path.join(workDir, 'png-frames');
  const ownFrames = path.join(workDir, 'png-own-frames');
  for (const folder of [frames, ownFrames]) fs.rmSync(folder, { recursive: true, force: true });
  const keys = '120,240,360';
  runNative(assets, { ROTDEMO_KEYS: keys, ROTDEMO_RECORD: frames });
  const png = path.join(workDir, 'photo.png');
  fs.copyFileSync(path.join(frames, '000303.png'), png);
  const native = runNative(folderWith('png'), { ROTDEMO_KEYS: keys, ROTDEMO_RECORD: ownFrames }, ['--picture', png]);
  if (native.exitCode !== 0) throw new Error(`rotdemo --picture ended with ${native.exitCode}: ${native.screen}`);
  const page = await openPage(`?picture=none&timing=virtual&keys=${keys}&hold=59`);
  await until(page, 'the missing-file report', ended);
  await drop(page, png);
  await until(page, 'the first frame', (v) => v.held === 59);
  const difference = await compareWithCapture(page, path.join(ownFrames, '000059.png'));
  if (difference) throw new Error(`the first frame of the dropped PNG: ${difference}`);
  await page.evaluate(() => window.rotdemo.resume());
  return page;
};

// An RGBA picture as a PNG file (8-bit RGBA, no filter), for the native program to read.
function writePng(file, width, height, rgba) {
  const crcTable = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = crcTable[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const chunk = (type, data) => {
    const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
    const length = Buffer.alloc(4);
    length.writeUInt32BE(data.length);
    const sum = Buffer.alloc(4);
    sum.writeUInt32BE(crc(body));
    return Buffer.concat([length, body, sum]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(width, 0);
  header.writeUInt32BE(height, 4);
  header.set([8, 6, 0, 0, 0], 8);
  const rows = Buffer.alloc((width * 4 + 1) * height);
  for (let y = 0; y < height; ++y) rows.set(rgba.subarray(y * width * 4, (y + 1) * width * 4), y * (width * 4 + 1) + 1);
  fs.writeFileSync(file, Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]),
    chunk('IHDR', header), chunk('IDAT', zlib.deflateSync(rows)), chunk('IEND', Buffer.alloc(0))]));
}

tests['a dropped WebP, which only the browser decodes, is made the picture its pixels make natively'] = async () => {
  const frames = path.join(workDir, 'webp-frames');
  const ownFrames = path.join(workDir, 'webp-own-frames');
  for (const folder of [frames, ownFrames]) fs.rmSync(folder, { recursive: true, force: true });
  const keys = '120,240,360';
  runNative(assets, { ROTDEMO_KEYS: keys, ROTDEMO_RECORD: frames });
  const page = await openPage(`?picture=none&timing=virtual&keys=${keys}&hold=59`);
  await until(page, 'the missing-file report', ended);
  // The browser makes a WebP of a capture of the third phase, and decodes it back as the page's
  // own code will: the native program gets those pixels as a PNG.
  const made = await page.evaluate(async (base64) => {
    const png = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const drawn = await createImageBitmap(new Blob([png], { type: 'image/png' }));
    const canvas = new OffscreenCanvas(drawn.width, drawn.height);
    canvas.getContext('2d').drawImage(drawn, 0, 0);
    const webp = await canvas.convertToBlob({ type: 'image/webp', quality: 0.9 });
    const decoded = await createImageBitmap(webp);
    const back = new OffscreenCanvas(decoded.width, decoded.height).getContext('2d');
    back.drawImage(decoded, 0, 0);
    const rgba = back.getImageData(0, 0, decoded.width, decoded.height).data;
    const text = (bytes) => btoa(Array.from(bytes, (b) => String.fromCharCode(b)).join(''));
    return { type: webp.type, webp: text(new Uint8Array(await webp.arrayBuffer())), rgba: text(rgba), width: decoded.width, height: decoded.height };
  }, fs.readFileSync(path.join(frames, '000303.png')).toString('base64'));
  if (made.type !== 'image/webp') throw new Error(`the browser made ${made.type}, not a WebP`);
  const webp = path.join(workDir, 'photo.webp');
  fs.writeFileSync(webp, Buffer.from(made.webp, 'base64'));
  const png = path.join(workDir, 'webp-pixels.png');
  writePng(png, made.width, made.height, Buffer.from(made.rgba, 'base64'));
  const native = runNative(folderWith('webp'), { ROTDEMO_KEYS: keys, ROTDEMO_RECORD: ownFrames }, ['--picture', png]);
  if (native.exitCode !== 0) throw new Error(`rotdemo --picture ended with ${native.exitCode}: ${native.screen}`);
  const refused = runNative(folderWith('webp-native'), {}, ['--picture', webp]);
  if (refused.exitCode !== 64) throw new Error(`the native program read the WebP (exit code ${refused.exitCode})`);
  await drop(page, webp);
  await until(page, 'the first frame', (v) => v.held === 59);
  const difference = await compareWithCapture(page, path.join(ownFrames, '000059.png'));
  if (difference) throw new Error(`the first frame of the dropped WebP: ${difference}`);
  await page.evaluate(() => window.rotdemo.resume());
  return page;
};

tests["the program's standard output is on the page as the native program writes it, with the exit code's meaning"] = async () => {
  const cut = path.join(workDir, 'cut-short.pcx');
  fs.writeFileSync(cut, fs.readFileSync(path.join(assets, 'Quenabel.pcx')).subarray(0, 200));
  const cases = [
    { query: '?free_memory=73999', native: [assets, { ROTDEMO_FREE_MEMORY: '73999' }], meaning: 'too little free memory at start' },
    { query: '', drop: cut, native: [folderWith('cut', cut), {}], meaning: 'a runtime error: a read past the end of a file' },
  ];
  let page = null;
  for (const c of cases) {
    const native = runNative(...c.native);
    if (native.output === '') throw new Error(`the native run of ${c.query || c.drop} wrote nothing`);
    page = await openPage(c.query);
    if (c.drop) {
      await until(page, 'the first phase', (v) => v.state.mode === 0x13);
      await drop(page, c.drop);
    }
    const end = await until(page, 'the output', (v) => ended(v) && v.output !== '');
    if (end.output !== native.output) throw new Error(`the page shows ${JSON.stringify(end.output)}, native ${JSON.stringify(native.output)}`);
    // A picture cut short is followed by what the picture must be.
    const line = `The program ended with exit code ${native.exitCode} (${c.meaning}).` +
      (c.drop ? ' The picture must be a PCX file' : '');
    if (c.drop ? !end.status.startsWith(line) : end.status !== line) throw new Error(`the page says ${JSON.stringify(end.status)}, want ${JSON.stringify(line)}`);
  }
  return page;
};

tests['keys go to the running program only from its screen; the browser keeps its own'] = async () => {
  const page = await openPage('');
  await until(page, 'the first phase', (v) => v.state.mode === 0x13 && v.state.retrace > 5);
  const focused = () => page.evaluate(() => document.activeElement.id);
  if (await focused() !== 'screen') throw new Error(`the focus is on ${await focused()} at the start`);
  // The key presses from now on, each with whether the page cancelled it.
  const listen = () => page.evaluate(() => {
    window.seen = [];
    window.typedBefore = window.rotdemo.typed;
    if (window.listening) return;
    window.listening = true;
    window.addEventListener('keydown', (event) => window.seen.push([event.code, event.defaultPrevented]));
  });
  const heard = () => page.evaluate(() => ({ seen: window.seen, typed: window.rotdemo.typed - window.typedBefore }));
  await listen();
  await page.keyboard.press('Tab'); // the browser's: the focus moves on, nothing typed
  if (await focused() === 'screen') throw new Error('Tab left the focus on the screen');
  await page.keyboard.press('x'); // not on the screen
  let got = await heard();
  if (got.typed !== 0 || got.seen.some(([, cancelled]) => cancelled)) throw new Error(`away from the screen: ${JSON.stringify(got)}`);
  // A click gives the screen the focus and types Space; the keypad and the 102-key board's
  // extra key are keys like any other.
  await listen();
  await page.locator('#screen').click();
  await page.keyboard.press('Numpad5');
  // The extra key, which playwright's keyboard does not know, as the browser's input has it.
  const cdp = await page.context().newCDPSession(page);
  for (const type of ['rawKeyDown', 'keyUp']) {
    await cdp.send('Input.dispatchKeyEvent', { type, code: 'IntlBackslash', key: '\\', windowsVirtualKeyCode: 226 });
  }
  got = await heard();
  if (got.typed !== 3 || JSON.stringify(got.seen) !== '[["Numpad5",true],["IntlBackslash",true]]') throw new Error(`on the screen: ${JSON.stringify(got)}`);
  const end = await until(page, 'the end of the run', ended);
  if (end.state.exitCode !== 0 || JSON.stringify(end.state.keyboard) !== '[[92,86]]') throw new Error(`exit code ${end.state.exitCode}, keyboard ${JSON.stringify(end.state.keyboard)}`);
  // Once the program has ended, no key is taken or cancelled (headless Chromium has no reload
  // key of its own: F5 left to it is what a browser reloads on), and Tab moves the focus on.
  await listen();
  for (const key of ['Space', 'F5', 'Enter', 'Tab']) await page.keyboard.press(key);
  got = await heard();
  if (got.typed !== 0 || got.seen.length !== 4 || got.seen.some(([, cancelled]) => cancelled)) throw new Error(`after the end: ${JSON.stringify(got)}`);
  if (await focused() === 'screen') throw new Error('Tab left the focus on the screen after the end');
  return page;
};

tests['the controls are buttons that work from the keyboard; the processor choice restarts with the address updated'] = async () => {
  const page = await openPage('?picture=none');
  await until(page, 'the report', ended);
  const runs = () => page.evaluate(() => window.rotdemo.runs);
  const again = page.getByRole('button', { name: 'Run again' });
  await again.focus();
  await page.keyboard.press('Enter');
  await until(page, 'the second run', (v) => ended(v) && v.status.includes('exit code 2'));
  if (await runs() !== 2) throw new Error(`${await runs()} runs after Run again`);
  const model = page.getByRole('combobox', { name: 'Processor' });
  const offered = await model.evaluate((select) => [...select.options].map((o) => o.value));
  if (JSON.stringify(offered.slice(0, 2)) !== '["386dx-33","486dx2-66"]' || !offered.includes('host')) throw new Error(`models offered: ${offered}`);
  await model.focus();
  await page.keyboard.press('ArrowDown');
  const restarted = await until(page, 'the run on the i486', (v) => ended(v) && v.state.cpu === '486dx2-66');
  if (!restarted.status.includes('exit code 2')) throw new Error(`the page says ${restarted.status}`);
  const query = new URL(page.url()).search;
  if (query !== '?picture=none&cpu=486dx2-66') throw new Error(`the address's query is ${query}`);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'),
    page.getByRole('button', { name: 'Choose a picture…' }).focus().then(() => page.keyboard.press('Space'))]);
  await chooser.setFiles(path.join(assets, 'Quenabel.pcx'));
  await until(page, 'the chosen picture', (v) => v.state.running && v.state.mode === 0x13);
  await page.getByRole('button', { name: 'Full screen' }).focus();
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.fullscreenElement?.id === 'screen-box');
  return page;
};

// Measured on the processes' own accounting of their CPU time, so that a loaded machine, which
// slows them, does not make them seem busier, and on the page's own process (its renderer, with
// the emulated PC's worker), which must sleep: the browser's other processes keep house
// (0.1-0.3% of a core here, more on a loaded machine), and a page that went on drawing or polling
// would take several percent of its own process (6% in phase 1), one spinning all of a core.
tests['the page sleeps: a tenth of a core at most in the first phase, under 1% once ended'] = async () => {
  const page = await openPage('');
  await until(page, 'the first phase', (v) => v.state.readout.includes('sans table') && v.state.retrace > 120);
  const measure = async (ms) => {
    const start = browserProcessesCpu();
    await page.waitForTimeout(ms);
    const end = browserProcessesCpu();
    const shares = new Map([...end].map(([pid, seconds]) => [pid, (seconds - (start.get(pid) ?? 0)) / (ms / 1000)]));
    return { all: [...shares.values()].reduce((a, b) => a + b, 0), shares };
  };
  const running = await measure(5000);
  // The page's process: the busiest while the page draws a frame at every retrace.
  const pagePid = [...running.shares].sort((a, b) => b[1] - a[1])[0][0];
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Space');
  await until(page, 'the end of the run', ended);
  await page.waitForTimeout(2000); // what the end itself set going (a collection of garbage)
  const idle = await measure(4000);
  const idlePage = idle.shares.get(pagePid) ?? 0;
  const percent = (share) => `${(share * 100).toFixed(2)}%`;
  console.log(`  the browser's processes: ${percent(running.all)} of a core in phase 1 (the page's ${percent(running.shares.get(pagePid))}), ${percent(idle.all)} once ended (the page's ${percent(idlePage)})`);
  const runningPage = running.shares.get(pagePid);
  if (runningPage > 0.10 || idlePage >= 0.01) throw new Error(`the page's process ${percent(runningPage)} in phase 1, ${percent(idlePage)} once ended`);
  return page;
};

// A display scaled as a desktop scales it (playwright's emulated scale lays pages out otherwise).
tests['at 1.1, 1.25 and 1.5 device pixels a CSS pixel, every emulated column is as wide as the others, in graphics and text mode'] = async () => {
  for (const scale of [1.1, 1.25, 1.5]) {
    const scaled = await chromium.launch({ executablePath: browserPath,
      args: [...browserArgs, `--force-device-scale-factor=${scale}`, '--window-size=1280,720'] });
    try {
      const page = await scaled.newPage({ viewport: null });
      await page.goto(`${address}/?timing=virtual&hold=183`);
      await page.waitForFunction(() => window.rotdemo.held() === 183);
      const shown = await compareShownWithCanvas(page);
      if (shown) throw new Error(`at ${scale}: ${shown}`);
      // The report in text mode: 640 dot columns.
      await page.goto(`${address}/?picture=none`);
      await page.waitForFunction(() => document.getElementById('again').hidden === false && document.getElementById('screen').width === 640);
      const text = await compareShownWithCanvas(page);
      if (text) throw new Error(`at ${scale}, in text mode: ${text}`);
    } finally {
      await scaled.close();
    }
  }
  return null;
};

// The retraces reported and the page's busy time over five seconds of phase 3, in real timing.
// The CPU time so far of each of this test's processes below it (the browser's), in seconds by
// process id: the sum of its threads' run times, which the kernel keeps in nanoseconds (the ticks
// of /proc/PID/stat, a hundredth of a second, are too coarse for a window of a few seconds).
function browserProcessesCpu() {
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const fields = fs.readFileSync(`/proc/${entry}/stat`, 'utf8').replace(/^.*\) /, '').split(' ');
      children.set(Number(entry), { parent: Number(fields[1]) });
    } catch {
      // a process that ended meanwhile
    }
  }
  const below = new Set([process.pid]);
  const seconds = new Map();
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, info] of children) {
      if (!below.has(pid) && below.has(info.parent)) {
        below.add(pid);
        seconds.set(pid, processCpuSeconds(pid));
        grew = true;
      }
    }
  }
  return seconds;
}

function processCpuSeconds(pid) {
  let nanoseconds = 0;
  try {
    for (const thread of fs.readdirSync(`/proc/${pid}/task`)) {
      nanoseconds += Number(fs.readFileSync(`/proc/${pid}/task/${thread}/schedstat`, 'utf8').split(' ')[0]);
    }
  } catch {
    // a process or a thread that ended meanwhile
  }
  return nanoseconds / 1e9;
}

function browserCpuSeconds() {
  let sum = 0;
  for (const seconds of browserProcessesCpu().values()) sum += seconds;
  return sum;
}

async function measureRealTiming(page) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const sample = async () => ({
    at: await page.evaluate(() => performance.now()),
    retrace: (await state(page)).retrace,
    // The main thread's CPU time, its own accounting (its tasks' durations, wall-clock time, grow
    // when a loaded machine sets the thread aside mid-task).
    task: (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'ThreadTime').value,
    cpu: browserCpuSeconds(),
  });
  const begin = await sample();
  await page.waitForTimeout(5000);
  const end = await sample();
  const seconds = (end.at - begin.at) / 1000;
  return { retraces: end.retrace - begin.retrace, seconds, rate: (end.retrace - begin.retrace) / seconds, busy: (end.task - begin.task) / seconds, cpu: (end.cpu - begin.cpu) / seconds };
}

tests['in real timing the page holds the retrace rate and sleeps while the program waits'] = async () => {
  // The host's own speed: phase 3 draws a frame at every retrace, so the retraces reported lag by none,
  // and waits for the next retrace for most of each.
  const page = await openPage('?keys=1,2&cpu=host');
  await until(page, 'phase 3', (v) => v.state.retrace >= 20);
  const firstFrameMs = await page.evaluate(() => window.rotdemo.firstFrameMs);
  console.log(`  first frame ${firstFrameMs.toFixed(0)} ms after the page's start`);
  if (firstFrameMs > firstFrameLimitMs) throw new Error(`the first frame came after ${firstFrameMs} ms`);
  const run = await measureRealTiming(page);
  console.log(`  ${run.retraces} retraces in ${run.seconds.toFixed(2)} s (${run.rate.toFixed(2)} Hz), the page busy ${(run.busy * 100).toFixed(1)}% of the time, the browser's processes ${(run.cpu * 100).toFixed(1)}% of a core`);
  if (Math.abs(run.rate - refreshHz) > 1) throw new Error(`${run.rate.toFixed(2)} retraces a second`);
  if (run.busy > busyLimit) throw new Error(`the page was busy ${(run.busy * 100).toFixed(1)}% of the time`);
  if (run.cpu > cpuLimit) throw new Error(`the browser took ${(run.cpu * 100).toFixed(1)}% of a core`);
  return page;
};

// At the host's own speed the program computes nearly all the time in phase 1: the page, whose
// thread the emulated PC leaves free, still shows every frame its readout counts.
tests['at the host model the page shows the frames of phase 1 that its readout counts'] = async () => {
  const page = await openPage('?cpu=host');
  await until(page, 'phase 1 with its rate', (v) => /sans table.*frames\/s/.test(v.state.readout), 30000);
  await page.waitForTimeout(1000);
  const sample = () => page.evaluate(async () => ({ at: performance.now(), draws: window.rotdemo.draws, readout: (await window.rotdemo.state()).readout }));
  const begin = await sample();
  await page.waitForTimeout(4000);
  const end = await sample();
  const shown = (end.draws - begin.draws) / ((end.at - begin.at) / 1000);
  const counted = Number(end.readout.match(/([\d.]+) frames\/s/)[1]);
  console.log(`  phase 1 at the host model: ${shown.toFixed(1)} frames a second shown, ${counted} counted by the readout`);
  if (!end.readout.includes('sans table')) throw new Error(`phase 1 ended: ${end.readout}`);
  if (shown < 0.8 * Math.min(counted, 60)) throw new Error(`${shown.toFixed(1)} frames a second shown of ${counted}`);
  return page;
};

tests['a refused setting is one line on the page, as the native refusal'] = async () => {
  let page = null;
  // The last, over 60 bytes long, is cut as natively; the one before has bytes beyond ASCII.
  const long = `${Array.from({ length: 40 }, (_, i) => i + 1).join(',')},Nokey`;
  for (const [name, value] of [['timing', 'sometimes'], ['cpu', 'z80'], ['keys', '5:Fn'], ['keys', '5:é'], ['keys', long]]) {
    const variable = `ROTDEMO_${name.toUpperCase()}`;
    const native = spawnSync(nativeBinary, [], { env: { ROTDEMO_DISPLAY: 'headless', [variable]: value }, encoding: 'utf8' });
    page = await openPage(`?${name}=${encodeURIComponent(value)}`);
    const end = await until(page, 'the refusal', ended);
    const want = native.stderr.trim().replace('rotdemo: ', '').replace(variable, name);
    if (end.status !== want) throw new Error(`the page says ${JSON.stringify(end.status)}, want ${JSON.stringify(want)}`);
  }
  // A control character refuses its value, and the settings after it are still read; a file
  // dropped then says why nothing starts; a page opened as a file says how to serve it.
  page = await openPage('?keys=30%00&timing=bogus');
  const control = await until(page, 'the refusal', (v) => v.status.startsWith('bad setting'));
  if (control.status !== 'bad setting keys="30\\x00": a control character is in no value') throw new Error(`the page says ${JSON.stringify(control.status)}`);
  await drop(page, path.join(assets, 'Quenabel.pcx'));
  const kept = await until(page, 'the dropped file', (v) => v.status.startsWith('Quenabel.pcx'));
  if (!kept.status.endsWith(`while a setting is refused: ${control.status}`)) throw new Error(`the page says ${JSON.stringify(kept.status)}`);
  const local = await browser.newPage();
  await local.goto(`file://${site}/index.html`);
  await local.waitForFunction(() => document.getElementById('status').textContent.includes('tools/run-web.sh'));
  const typo = await openPage('?timming=virtual&picture=none');
  const warned = await until(typo, 'the warning', (v) => v.status.includes('Warning'));
  if (!warned.status.includes('timming is not a setting of rotdemo (a typo?); ignored')) {
    throw new Error(`the page says ${JSON.stringify(warned.status)}`);
  }
  return page;
};

tests['the processor menu and the loading line show the model the address names, in any case; a refused one is said'] = async () => {
  const shown = (page) => page.evaluate(() => {
    const menu = document.getElementById('model');
    return { value: menu.value, text: menu.selectedOptions[0]?.textContent ?? '' };
  });
  const chips = await (async () => {
    const page = await openPage('?picture=none');
    await until(page, 'the report', ended);
    const models = await page.evaluate(() => Object.fromEntries([...document.getElementById('model').options].map((o) => [o.value, o.textContent])));
    await page.close();
    return models;
  })();
  let page = null;
  for (const [query, cpu] of [['?CPU=486dx2-66', '486dx2-66'], ['?Cpu=Pentium-90', 'pentium-90'], ['?cpu=', '386dx-33']]) {
    page = await openPage(`${query}&timing=virtual&hold=2`);
    const held = await until(page, `retrace 2 of ${query}`, (v) => v.held === 2);
    if (held.state.cpu !== cpu) throw new Error(`${query} runs ${held.state.cpu}`);
    const menu = await shown(page);
    if (menu.value !== cpu || menu.text !== chips[cpu]) throw new Error(`${query}: the menu shows ${JSON.stringify(menu)}`);
    if (!held.loading || !held.loading.endsWith(`${chips[cpu]}…`)) throw new Error(`${query}: the loading line is ${JSON.stringify(held.loading)}`);
    await page.evaluate(() => window.rotdemo.resume());
  }
  // A refused model is said in the menu, as in the status; choosing one runs it.
  page = await openPage('?cpu=z80&picture=none');
  const refused = await until(page, 'the refusal', ended);
  if (!refused.status.startsWith('bad setting cpu="z80": expected 386dx-33')) throw new Error(`the page says ${JSON.stringify(refused.status)}`);
  const menu = await shown(page);
  if (menu.value !== '' || menu.text !== '"z80": not a model') throw new Error(`the menu shows ${JSON.stringify(menu)}`);
  await page.getByRole('combobox', { name: 'Processor' }).selectOption('486dx2-66');
  await until(page, 'the run on the i486', (v) => ended(v) && v.state.cpu === '486dx2-66');
  const after = await shown(page);
  if (after.value !== '486dx2-66') throw new Error(`the menu shows ${JSON.stringify(after)} after the choice`);
  return page;
};

tests["the page's messages about settings use its own names; a setting given twice is refused"] = async () => {
  const slowdown = await openPage('?slowdown=2&picture=none');
  const warned = await until(slowdown, 'the warning', (v) => ended(v) && v.status.includes('Warning'));
  // The advice names every period model, as the processor menu lists them.
  const periods = (await slowdown.getByRole('combobox', { name: 'Processor' }).locator('option')
    .evaluateAll((options) => options.filter((o) => !o.disabled).map((o) => o.value)))
    .filter((model) => model !== 'host');
  const advice = `use cpu=${periods.slice(0, -1).join(', ')} or ${periods[periods.length - 1]} instead`;
  if (periods.length < 2 || !warned.status.includes(advice) || warned.status.includes('ROTDEMO_')) {
    throw new Error(`the page says ${JSON.stringify(warned.status)}`);
  }
  const page = await openPage('?cpu=486dx2-66&picture=none&CPU=host');
  const twice = await until(page, 'the refusal', ended);
  if (twice.status !== 'bad setting cpu="host": already set to "486dx2-66" (give it once)') throw new Error(`the page says ${JSON.stringify(twice.status)}`);
  if (twice.state.exitCode !== 64) throw new Error(`exit code ${twice.state.exitCode}`);
  return page;
};

tests['scripted keys lost to a full buffer are one line, as natively'] = async () => {
  // 17 keys at retrace 5: the 15-key BIOS buffer takes 15, and 2 are lost.
  const keys = `${Array(17).fill('5').join(',')},60,90`;
  const native = spawnSync(nativeBinary, [], { cwd: assets, env: { ROTDEMO_DISPLAY: 'headless', ROTDEMO_KEYS: keys }, encoding: 'utf8' });
  const want = native.stderr.split('\n').filter((line) => line.startsWith('rotdemo: warning: '));
  if (want.length !== 1) throw new Error(`the native run says ${JSON.stringify(native.stderr)}`);
  const page = await openPage(`?keys=${keys}&timing=virtual`);
  const end = await until(page, 'the end of the run', ended);
  if (end.state.exitCode !== native.status) throw new Error(`exit code ${end.state.exitCode}, native ${native.status}`);
  const said = page.log.filter((line) => line.includes('rotdemo: warning: '));
  if (JSON.stringify(said) !== JSON.stringify([`log: ${want[0]}`])) throw new Error(`the page says ${JSON.stringify(said)}, want ${JSON.stringify(want)}`);
  const shown = want[0].replace('rotdemo: warning: ', '');
  if (!end.status.endsWith(` Warning: ${shown}.`)) throw new Error(`the end line ${JSON.stringify(end.status)} does not say ${JSON.stringify(shown)}`);
  return page;
};

// Hides the page as a browser does for a tab in the background (headless pages never are).
function setHidden(page, hidden) {
  return page.evaluate((value) => {
    Object.defineProperty(document, 'hidden', { configurable: true, get: () => value });
    document.dispatchEvent(new Event('visibilitychange'));
  }, hidden);
}

tests['a hidden page pauses the emulated PC and its clock'] = async () => {
  const page = await openPage('?keys=1,2');
  await until(page, 'phase 3', (v) => v.state.retrace >= 20);
  await setHidden(page, true);
  await page.waitForTimeout(100);
  const hidden = (await state(page)).retrace;
  await page.waitForTimeout(1000);
  const stillHidden = (await state(page)).retrace;
  if (stillHidden !== hidden) throw new Error(`retraces went on while hidden: ${hidden} to ${stillHidden}`);
  await setHidden(page, false);
  await page.waitForTimeout(500);
  const shown = (await state(page)).retrace;
  // Half a second shown again is about 35 retraces; the hidden second is not caught up.
  if (shown - hidden < 20 || shown - hidden > 50) throw new Error(`${shown - hidden} retraces in the half second after`);
  return page;
};

// ---- the player's controls

const readoutHas = (words) => (v) => v.state.running && v.state.readout.includes(words);

tests['after a file is chosen the screen has the focus and Space ends the phase; the file is named and the built-in picture comes back'] = async () => {
  const page = await openPage('');
  const before = await until(page, 'the first phase', readoutHas('sans table'));
  const mine = path.join(workDir, 'mine.pcx');
  fs.copyFileSync(path.join(assets, 'Quenabel.pcx'), mine);
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'),
    page.locator('#choose').focus().then(() => page.keyboard.press('Space'))]);
  await chooser.setFiles(mine);
  // The run starts again with the picture: its retraces count from 0 again.
  await until(page, 'the run with the chosen picture', (v) => v.state.retrace < before.state.retrace);
  await until(page, 'the first phase of the chosen picture', (v) => readoutHas('sans table')(v) && v.state.retrace > 60);
  const focused = await page.evaluate(() => document.activeElement.id);
  if (focused !== 'screen') throw new Error(`the focus is on ${focused} after the file was chosen`);
  await page.keyboard.press('Space');
  await until(page, 'the second phase', readoutHas('AVEC table'));
  const named = await page.locator('#picture-name').textContent();
  if (!named.includes('mine.pcx')) throw new Error(`the page names the picture ${JSON.stringify(named)}`);
  const runs = await page.evaluate(() => window.rotdemo.runs);
  await page.getByRole('button', { name: 'Use the built-in picture' }).click();
  await until(page, 'the built-in picture', (v) => v.state.running && v.state.retrace > 2);
  if (await page.evaluate(() => window.rotdemo.runs) !== runs + 1) throw new Error('the built-in picture did not start a run');
  const back = await page.locator('#picture-name').textContent();
  if (back.includes('mine.pcx') || await page.locator('#builtin').isVisible()) throw new Error(`after going back the page says ${JSON.stringify(back)}`);
  return page;
};

tests['no key with Ctrl, Alt or Meta reaches the program, and keys it cannot read are left to the browser'] = async () => {
  const page = await openPage('');
  await until(page, 'the first phase', readoutHas('sans table'));
  await page.locator('#screen').focus();
  await page.evaluate(() => {
    window.seen = [];
    window.typedBefore = window.rotdemo.typed;
    window.addEventListener('keydown', (event) => window.seen.push([event.code, event.defaultPrevented]));
  });
  const shortcuts = ['Control+KeyL', 'Control+KeyT', 'Control+KeyR', 'Control+KeyD', 'Alt+ArrowLeft', 'Alt+KeyD', 'Meta+KeyA', 'Control+Shift+KeyI'];
  for (const key of shortcuts) await page.keyboard.press(key);
  await page.keyboard.press('F12');
  await page.keyboard.press('Shift+F12');
  await page.waitForTimeout(300);
  const got = await page.evaluate(() => ({ seen: window.seen, typed: window.rotdemo.typed - window.typedBefore }));
  const cancelled = got.seen.filter(([, prevented]) => prevented);
  if (cancelled.length) throw new Error(`cancelled: ${JSON.stringify(cancelled)}`);
  // F12 and Shift+F12 are typed (the BIOS drops them), the shortcuts not at all.
  if (got.typed !== 2) throw new Error(`${got.typed} keys typed`);
  const after = await state(page);
  if (!after.readout.includes('sans table')) throw new Error(`a shortcut ended the phase: ${after.readout}`);
  return page;
};

// The screen's pixels, for telling whether it moved.
const canvasDigest = (page) => page.evaluate(() => {
  const canvas = document.getElementById('screen');
  const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
  let hash = 0;
  for (let i = 0; i < data.length; i += 4) hash = (hash * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) | 0;
  return hash;
});

tests['Pause holds the screen and the clock, Resume moves them on; the Pause key does the same'] = async () => {
  const page = await openPage('?keys=1,2');
  await until(page, 'phase 3 drawing', readoutHas('table + optimisation'));
  const pauseButton = page.locator('#pause');
  const check = async (pause, resume, how) => {
    await pause();
    await page.waitForTimeout(200);
    const paused = { retrace: (await state(page)).retrace, digest: await canvasDigest(page) };
    await page.waitForTimeout(1000);
    const later = { retrace: (await state(page)).retrace, digest: await canvasDigest(page) };
    if (later.retrace !== paused.retrace || later.digest !== paused.digest) throw new Error(`${how}: the screen moved while paused, retrace ${paused.retrace} to ${later.retrace}`);
    const said = await page.locator('#status').textContent();
    if (!said.startsWith('Paused') || await pauseButton.textContent() !== 'Resume') throw new Error(`${how}: while paused the page says ${JSON.stringify(said)}`);
    await resume();
    await page.waitForTimeout(500);
    const resumed = { retrace: (await state(page)).retrace, digest: await canvasDigest(page) };
    // Half a second is about 35 retraces; the paused second is not caught up.
    if (resumed.retrace - later.retrace < 20 || resumed.retrace - later.retrace > 50 || resumed.digest === later.digest) throw new Error(`${how}: ${resumed.retrace - later.retrace} retraces in the half second after`);
  };
  await check(() => pauseButton.click(), () => pauseButton.click(), 'the button');
  await page.locator('#screen').focus();
  await check(() => page.keyboard.press('Pause'), () => page.keyboard.press('Pause'), 'the Pause key');
  if (!(await state(page)).running) throw new Error('the Pause key ended the run');
  return page;
};

tests['the next-phase button ends a phase'] = async () => {
  const page = await openPage('');
  await until(page, 'the first phase', readoutHas('sans table'));
  await page.getByRole('button', { name: 'Next phase' }).click();
  await until(page, 'the second phase', readoutHas('AVEC table'));
  return page;
};

tests['a held retrace says so, and Resume lets it go'] = async () => {
  const page = await openPage('?timing=virtual&hold=100&keys=120,240,360');
  const held = await until(page, 'the held retrace', (v) => v.held === 100);
  if (held.status !== 'Held at retrace 100, as hold= asks: "Resume" goes on.') throw new Error(`the page says ${JSON.stringify(held.status)}`);
  // Every line the status shows from now on: in virtual timing the run may go on to its end
  // before the test looks again, so the line Resume gives is kept as it is given.
  await page.evaluate(() => {
    const status = document.getElementById('status');
    window.statusLines = [];
    new MutationObserver(() => window.statusLines.push(status.textContent))
      .observe(status, { childList: true, characterData: true, subtree: true });
  });
  await page.getByRole('button', { name: 'Resume' }).click();
  await until(page, 'the run going on', (v) => v.held === null && v.state.retrace > 100);
  const lines = await page.evaluate(() => window.statusLines);
  if (!lines.length || !lines[0].startsWith('Running')) throw new Error(`after Resume the page says ${JSON.stringify(lines)}`);
  return page;
};

tests["the results table keeps each model's three rates side by side across restarts and reloads"] = async () => {
  const page = await openPage('?timing=virtual&keys=120,240,360');
  await until(page, 'the end of the run', ended);
  await page.getByRole('combobox', { name: 'Processor' }).selectOption('486dx2-66');
  await until(page, 'the run on the i486', (v) => ended(v) && v.state.cpu === '486dx2-66');
  const table = () => page.evaluate(() => [...document.querySelectorAll('#results tbody tr')].map((row) => [...row.cells].map((cell) => cell.textContent)));
  const rows = await table();
  if (rows.length !== 2 || !rows[0][0].startsWith('i386') || !rows[1][0].startsWith('i486')) throw new Error(`the table's rows: ${JSON.stringify(rows)}`);
  for (const row of rows) {
    if (row.length !== 4 || row.slice(1).some((cell) => !/frames\/s/.test(cell))) throw new Error(`a row of the table: ${JSON.stringify(row)}`);
  }
  // The i486 is faster in every phase.
  const rate = (cell) => Number(cell.match(/[\d.]+/)[0]);
  for (let phase = 1; phase <= 3; ++phase) {
    if (!(rate(rows[1][phase]) > rate(rows[0][phase]))) throw new Error(`phase ${phase}: ${rows[0][phase]} on the i386, ${rows[1][phase]} on the i486`);
  }
  await page.reload();
  await page.waitForFunction(() => document.querySelectorAll('#results tbody tr').length >= 2);
  const kept = (await table()).slice(0, 2);
  if (JSON.stringify(kept) !== JSON.stringify(rows)) throw new Error(`after a reload the table holds ${JSON.stringify(kept)}`);
  return page;
};

tests['Copy link gives the address with the settings; Save picture downloads the screen, pixel for pixel'] = async () => {
  const page = await openPage('?timing=virtual&keys=120,240,360&hold=183');
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: address });
  await until(page, 'retrace 183', (v) => v.held === 183);
  await page.getByRole('button', { name: 'Copy link' }).click();
  await page.waitForFunction(() => document.getElementById('shared').textContent !== '');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  if (copied !== page.url() || !copied.includes('keys=120,240,360')) throw new Error(`copied ${JSON.stringify(copied)} on ${page.url()}`);
  const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Save picture' }).click()]);
  if (download.suggestedFilename() !== 'rotdemo-000183.png') throw new Error(`the picture is named ${download.suggestedFilename()}`);
  const saved = path.join(workDir, 'saved.png');
  await download.saveAs(saved);
  const difference = await compareWithCapture(page, saved);
  if (difference) throw new Error(`the saved picture: ${difference}`);
  return page;
};

tests['Save GIF downloads the run so far, the very file the native program records of the same run'] = async () => {
  const keys = '120,240,360';
  const recorded = path.join(workDir, 'native-run.gif');
  fs.rmSync(recorded, { force: true });
  const native = runNative(assets, { ROTDEMO_KEYS: keys, ROTDEMO_RECORD: recorded });
  if (native.exitCode !== 0) throw new Error(`the native run ended with ${native.exitCode}`);
  const page = await openPage(`?timing=virtual&keys=${keys}&hold=183`);
  const save = async (name) => {
    const [download] = await Promise.all([page.waitForEvent('download'), page.getByRole('button', { name: 'Save GIF' }).click()]);
    if (download.suggestedFilename() !== 'rotdemo-run.gif') throw new Error(`the GIF is named ${download.suggestedFilename()}`);
    const file = path.join(workDir, name);
    await download.saveAs(file);
    return fs.readFileSync(file);
  };
  await until(page, 'retrace 183', (v) => v.held === 183);
  const early = await save('page-early.gif');
  await page.evaluate(() => window.rotdemo.resume());
  await until(page, 'the end of the run', ended);
  const whole = await save('page-run.gif');
  const want = fs.readFileSync(recorded);
  if (!whole.equals(want)) throw new Error(`the page's GIF (${whole.length} bytes) differs from the native recording (${want.length} bytes)`);
  // The run so far at retrace 183: a whole file, shorter, its frames the same as the whole run's.
  const trailer = early[early.length - 1];
  if (early.subarray(0, 6).toString() !== 'GIF89a' || trailer !== 0x3B || early.length >= whole.length) throw new Error(`the GIF at retrace 183: ${early.length} bytes, ending ${trailer}`);
  return page;
};

// ---- the page's frame: loading, landmarks, errors, full window, the phone

tests['the loading is shown over the screen from the start; a missing .wasm is said in plain words'] = async () => {
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  page.log = [];
  page.on('pageerror', (error) => page.log.push(`pageerror: ${error.message}`));
  await page.route('**/rotdemo.wasm', async (route) => {
    await gate;
    await route.continue();
  });
  // Before the page's script has come, the page itself says that it loads.
  let script;
  const scriptGate = new Promise((resolve) => { script = resolve; });
  await page.route('**/page.js', async (route) => {
    await scriptGate;
    await route.continue();
  });
  await page.goto(`${address}/`, { waitUntil: 'commit' });
  await page.waitForSelector('#loading', { state: 'visible' });
  const first = await page.locator('#loading').textContent();
  if (first !== 'Loading the page…') throw new Error(`before the script the page says ${JSON.stringify(first)}`);
  script();
  await page.waitForFunction(() => document.getElementById('loading').textContent.startsWith('Loading the emulated PC'));
  const shown = await page.evaluate(() => {
    const line = document.getElementById('loading').getBoundingClientRect();
    const screen = document.getElementById('screen').getBoundingClientRect();
    return { text: document.getElementById('loading').textContent, progress: !document.getElementById('progress').hidden,
      over: line.top >= screen.top && line.bottom <= screen.bottom && line.left >= screen.left && line.right <= screen.right };
  });
  if (!shown.text.startsWith('Loading the emulated PC') || !shown.progress || !shown.over) throw new Error(`while loading: ${JSON.stringify(shown)}`);
  release();
  await until(page, 'the first phase', (v) => v.state.mode === 0x13);
  await page.close();
  // A missing .wasm.
  const broken = await browser.newPage();
  await broken.route('**/rotdemo.wasm', (route) => route.fulfill({ status: 404, body: 'not here' }));
  await broken.goto(`${address}/`);
  await broken.waitForFunction(() => document.getElementById('status').classList.contains('refused'));
  const said = await broken.locator('#status').textContent();
  if (!said.startsWith('The page could not start: the emulated PC (rotdemo.wasm) could not be loaded: the server answered 404') || /abort/i.test(said)) throw new Error(`the page says ${JSON.stringify(said)}`);
  if (await broken.locator('#loading').isVisible()) throw new Error('the loading line stays');
  return null;
};

// tools/run-web.sh's server: each file compressed as the browser asks, and the page runs from it.
tests['the page is served compressed, Brotli or gzip, and runs so'] = async () => {
  const server = spawn('python3', [path.join(sourceDir, 'tools/serve-web.py'), site, '0'], { stdio: ['ignore', 'pipe', 'ignore'] });
  try {
    const port = await new Promise((resolve, reject) => {
      server.stdout.once('data', (line) => resolve(Number(String(line).match(/port (\d+)/)[1])));
      server.once('exit', (code) => reject(new Error(`the server ended with ${code}`)));
    });
    const file = fs.readFileSync(path.join(site, 'rotdemo.wasm'));
    const get = (encoding) => new Promise((resolve, reject) => {
      http.get({ host: '127.0.0.1', port, path: '/rotdemo.wasm', headers: { 'Accept-Encoding': encoding } }, (response) => {
        const chunks = [];
        response.on('data', (chunk) => chunks.push(chunk));
        response.on('end', () => resolve({ headers: response.headers, body: Buffer.concat(chunks) }));
      }).on('error', reject);
    });
    const decode = { br: zlib.brotliDecompressSync, gzip: zlib.gunzipSync, undefined: (b) => b };
    // Brotli where the server's Python has its module (Debian's python3-brotli).
    const brotli = spawnSync('python3', ['-c', 'import brotli']).status === 0 ? 'br' : 'gzip';
    for (const [asked, want] of [['gzip, deflate, br', brotli], ['gzip', 'gzip'], ['', undefined]]) {
      const got = await get(asked);
      const encoding = got.headers['content-encoding'];
      if (encoding !== want || got.headers['content-type'] !== 'application/wasm') throw new Error(`asked ${JSON.stringify(asked)}: ${JSON.stringify(got.headers)}`);
      if (!decode[encoding](got.body).equals(file)) throw new Error(`asked ${JSON.stringify(asked)}: the file differs`);
      if (want && got.body.length > file.length * 0.6) throw new Error(`${want}: ${got.body.length} of ${file.length} bytes`);
    }
    const page = await browser.newPage();
    page.log = [];
    page.on('pageerror', (error) => page.log.push(`pageerror: ${error.message}`));
    await page.goto(`http://127.0.0.1:${port}/`);
    await until(page, 'the first phase', (v) => v.state.mode === 0x13 && v.state.retrace > 5);
    return page;
  } finally {
    server.kill();
  }
};

tests['the page has its landmark, and a line for browsers without scripts'] = async () => {
  const page = await openPage('?picture=none');
  if (await page.getByRole('main').count() !== 1) throw new Error('no <main>');
  await until(page, 'the report', ended);
  const context = await browser.newContext({ javaScriptEnabled: false });
  const off = await context.newPage();
  await off.goto(`${address}/`);
  const line = await off.locator('#no-script').textContent();
  const visible = await off.locator('#no-script').isVisible();
  const status = await off.locator('#status').textContent();
  const loading = await off.locator('#loading-box').isVisible();
  if (!visible || !line.includes('JavaScript') || status !== '' || loading) throw new Error(`without scripts: ${JSON.stringify({ visible, status, loading })}`);
  await context.close();
  return page;
};

tests['French is marked as French, and only it'] = async () => {
  const page = await openPage('');
  await until(page, 'the first phase', readoutHas('sans table'));
  await page.waitForFunction(() => document.getElementById('readout').textContent.includes('sans table'));
  const readout = await page.evaluate(() => [...document.querySelectorAll('#readout [lang]')].map((e) => [e.lang, e.textContent]));
  if (JSON.stringify(readout) !== '[["fr","sans table précalculée"]]') throw new Error(`the readout's marked parts: ${JSON.stringify(readout)}`);
  const cut = path.join(workDir, 'cut-lang.pcx');
  fs.writeFileSync(cut, fs.readFileSync(path.join(assets, 'Quenabel.pcx')).subarray(0, 200));
  await drop(page, cut);
  await until(page, 'the runtime error', (v) => ended(v) && v.output !== '');
  const output = await page.evaluate(() => [...document.getElementById('output').children].map((e) => [e.lang, e.textContent]));
  if (!output.length || output.some(([lang, text]) => (lang === 'fr') === text.includes('Runtime error'))) throw new Error(`the output's lines: ${JSON.stringify(output)}`);
  const memory = await openPage('?free_memory=73999');
  await until(memory, 'the output', (v) => ended(v) && v.output !== '');
  const french = await memory.evaluate(() => [...document.getElementById('output').children].map((e) => e.lang));
  if (!french.length || french.some((lang) => lang !== 'fr')) throw new Error(`the low-memory output is marked ${JSON.stringify(french)}`);
  if (await memory.evaluate(() => document.getElementById('output').closest('[lang="fr"]'))) throw new Error('the output box is marked French as a whole');
  return memory;
};

tests['where the browser has no full screen, "Full screen" gives the full window, and Escape leaves it'] = async () => {
  const page = await openPage('', { init: () => {
    delete Element.prototype.requestFullscreen;
    Object.defineProperty(Document.prototype, 'fullscreenEnabled', { get: () => false });
  } });
  await until(page, 'the first phase', readoutHas('sans table'));
  await page.getByRole('button', { name: 'Full screen' }).click();
  const full = await page.evaluate(() => {
    const box = document.getElementById('screen-box').getBoundingClientRect();
    const screen = document.getElementById('screen').getBoundingClientRect();
    return { box: [box.left, box.top, box.width, box.height], screenHeight: screen.height, focus: document.activeElement.id };
  });
  if (JSON.stringify(full.box) !== '[0,0,1280,720]' || full.screenHeight < 700 || full.focus !== 'screen') throw new Error(`the full window: ${JSON.stringify(full)}`);
  await page.keyboard.press('Escape');
  const left = await page.evaluate(() => ({ full: document.getElementById('screen-box').classList.contains('full-window'), focus: document.activeElement.id }));
  if (left.full || left.focus !== 'full') throw new Error(`after Escape: ${JSON.stringify(left)}`);
  if (!(await state(page)).readout.includes('sans table')) throw new Error('Escape ended the phase');
  return page;
};

tests['on a phone the end line and "Run again" are in view at the end'] = async () => {
  const context = await browser.newContext({ viewport: { width: 390, height: 664 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
  const page = await context.newPage();
  page.log = [];
  page.on('pageerror', (error) => page.log.push(`pageerror: ${error.message}`));
  await page.goto(`${address}/`);
  await until(page, 'the first phase', (v) => v.state.mode === 0x13 && v.state.retrace > 5);
  for (let i = 0; i < 3; ++i) {
    await page.locator('#screen').tap();
    await page.waitForTimeout(150);
  }
  await until(page, 'the end of the run', ended);
  const inView = await page.evaluate(() => ['status', 'again'].map((id) => {
    const place = document.getElementById(id).getBoundingClientRect();
    return place.top >= 0 && place.bottom <= window.innerHeight && place.height > 0;
  }));
  if (inView.some((v) => !v)) throw new Error(`in view: status ${inView[0]}, Run again ${inView[1]}`);
  return page;
};

// ---- where the cycles go

tests["each phase's bar gives the native dump's cycles by operation, the sines and cosines most of phase 1"] = async () => {
  const keys = '1400,2100,2800';
  const dumpFile = path.join(workDir, 'costs-dump.json');
  fs.rmSync(dumpFile, { force: true });
  const native = runNative(assets, { ROTDEMO_KEYS: keys, ROTDEMO_DUMP: dumpFile });
  if (native.exitCode !== 0) throw new Error(`the native run ended with ${native.exitCode}`);
  const want = JSON.parse(fs.readFileSync(dumpFile, 'utf8')).phases;
  const page = await openPage(`?timing=virtual&keys=${keys}`);
  await until(page, 'the end of the run', ended);
  const bars = await page.evaluate(() => [...document.querySelectorAll('#shares .phase')].map((phase) => ({
    caption: phase.dataset.caption,
    parts: Object.fromEntries([...phase.querySelectorAll('.bar span')].map((piece) => [piece.dataset.part, Number(piece.dataset.cycles)])),
    widths: [...phase.querySelectorAll('.bar span')].reduce((sum, piece) => sum + parseFloat(piece.style.width), 0),
  })));
  if (bars.length !== 3 || want.length !== 3) throw new Error(`${bars.length} bars, ${want.length} phases in the dump`);
  for (const [i, bar] of bars.entries()) {
    const nonzero = Object.fromEntries(Object.entries(want[i].cycles_by_operation).filter(([, cycles]) => cycles > 0));
    if (bar.caption !== want[i].caption || JSON.stringify(bar.parts) !== JSON.stringify(nonzero)) {
      throw new Error(`bar ${i + 1}: ${JSON.stringify(bar)}, the dump: ${JSON.stringify(want[i])}`);
    }
    if (Math.abs(bar.widths - 100) > 0.01) throw new Error(`bar ${i + 1} is ${bar.widths}% wide`);
  }
  const sines = (bar) => (bar.parts.FSIN || 0) + (bar.parts.FCOS || 0);
  if (sines(bars[0]) * 2 <= want[0].cycles || sines(bars[2]) !== 0) {
    throw new Error(`the sines and cosines are ${sines(bars[0])} of ${want[0].cycles} in phase 1 and ${sines(bars[2])} in phase 3`);
  }
  // On the host model nothing is priced, and no bar shows.
  const host = await openPage('?cpu=host&timing=virtual&keys=30,60,90');
  await until(host, 'the end of the run on the host model', ended);
  if (await host.evaluate(() => !document.getElementById('shares').hidden)) throw new Error('bars show on the host model');
  return host;
};

// ---- the compare view

// Each screen of the compare view: its page's frame, state and label (model, method, rate).
async function comparedScreens(page) {
  const frames = await Promise.all((await page.$$('#compare-screens iframe')).map((f) => f.contentFrame()));
  return Promise.all(frames.map(async (frame, i) => ({
    frame,
    state: await frame.evaluate(async () => {
      try {
        return window.rotdemo ? await window.rotdemo.state() : null;
      } catch {
        return null; // before the emulated PC has started
      }
    }),
    label: await page.evaluate((at) => [...document.querySelectorAll('#compare-screens figcaption')[at].children]
      .map((line) => line.textContent), i),
  })));
}

async function untilCompared(page, what, test, timeoutMs = 30000) {
  const start = Date.now();
  for (;;) {
    const screens = await comparedScreens(page);
    if (screens.length > 0 && screens.every((s) => s.state) && test(screens)) return screens;
    if (Date.now() - start > timeoutMs) {
      throw new Error(`timed out waiting for ${what}: ${JSON.stringify(screens.map((s) => ({ state: s.state, label: s.label })))}`);
    }
    await page.waitForTimeout(50);
  }
}

// A sum of the canvas's pixels: another when the picture has turned.
function canvasSum(frame) {
  return frame.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let sum = 0;
    for (let i = 0; i < data.length; i += 4) sum = (sum * 31 + data[i] + data[i + 1] * 7 + data[i + 2] * 13) % 1000000007;
    return sum;
  });
}

const captions = ['sans table précalculée', 'AVEC table', 'table + optimisation'];
const rateShown = /^\d+(\.\d+)? frames\/s, \d+ ms a frame$/;

tests['compare=phases turns the three methods at once on one model, each labelled with its model, method and rate'] = async () => {
  const page = await openPage('?compare=phases&cpu=486dx2-66');
  const screens = await untilCompared(page, 'a rate on every screen', (all) => all.every((s) => rateShown.test(s.label[2])));
  if (screens.length !== 3) throw new Error(`${screens.length} screens`);
  for (const [i, screen] of screens.entries()) {
    if (screen.state.cpu !== '486dx2-66') throw new Error(`screen ${i + 1} runs ${screen.state.cpu}`);
    if (!screen.state.readout.includes(` — ${captions[i]} — `)) throw new Error(`screen ${i + 1} reads ${screen.state.readout}`);
    const [, model, caption] = screen.state.readout.split(' — ');
    if (screen.label[0] !== model || screen.label[1] !== caption) {
      throw new Error(`screen ${i + 1} is labelled ${JSON.stringify(screen.label)}, its readout is ${screen.state.readout}`);
    }
    if (!screen.state.running) throw new Error(`screen ${i + 1} ended: ${JSON.stringify(screen.state)}`);
  }
  // All three turn: each picture changes within two of its frames' time (phase 1's are the longest).
  const before = await Promise.all(screens.map((s) => canvasSum(s.frame)));
  await page.waitForTimeout(1500);
  const after = await Promise.all(screens.map((s) => canvasSum(s.frame)));
  const still = before.map((sum, i) => (sum === after[i] ? i + 1 : 0)).filter(Boolean);
  if (still.length) throw new Error(`screens ${still.join(', ')} did not turn`);
  // The screens take no keys or clicks: the first goes on in its phase.
  await page.mouse.click(200, 200);
  await page.keyboard.press('Space');
  await page.waitForTimeout(300);
  const first = (await comparedScreens(page))[0];
  if (!first.state.readout.includes(captions[0]) || first.state.keyboard.length) throw new Error(`a click reached the first screen: ${JSON.stringify(first.state)}`);
  return page;
};

tests['compare=models shows one phase on each period PC, labelled with the model'] = async () => {
  const page = await openPage('?compare=models&phase=3&timing=virtual');
  const screens = await untilCompared(page, 'the runs', (all) => all.every((s) => s.state.exitCode === 124));
  const models = await screens[0].frame.evaluate(() => [...document.getElementById('model').options].map((o) => [o.value, o.textContent]));
  const period = models.filter(([name]) => name !== 'host');
  if (screens.length !== period.length) throw new Error(`${screens.length} screens for the models ${JSON.stringify(models)}`);
  for (const [i, screen] of screens.entries()) {
    const [name, chips] = period[i];
    if (screen.state.cpu !== name) throw new Error(`screen ${i + 1} runs ${screen.state.cpu}, not ${name}`);
    if (screen.label[0] !== chips || screen.label[1] !== captions[2] || !rateShown.test(screen.label[2])) {
      throw new Error(`screen ${i + 1} is labelled ${JSON.stringify(screen.label)}`);
    }
    if (!screen.state.readout.endsWith(screen.label[2])) throw new Error(`screen ${i + 1} reads ${screen.state.readout}`);
  }
  return page;
};

tests['a picture dropped on the compare view starts every screen again with it'] = async () => {
  const page = await openPage('?compare=phases&picture=none&timing=virtual');
  await untilCompared(page, 'the missing-file reports', (all) => all.every((s) => s.state.exitCode === 2));
  const before = await page.evaluate(() => window.rotdemo.runs);
  await drop(page, path.join(assets, 'Quenabel.pcx'));
  const screens = await untilCompared(page, 'each phase again', (all) => all.every((s, i) => s.state.exitCode === 124 &&
    s.label[1] === captions[i] && rateShown.test(s.label[2])));
  const runs = await Promise.all(screens.map((s) => s.frame.evaluate(() => window.rotdemo.runs)));
  if (runs.some((n) => n !== 2)) throw new Error(`the screens ran ${runs.join(', ')} times`);
  const underneath = await page.evaluate(() => window.rotdemo.runs);
  if (underneath !== before) throw new Error(`the page underneath ran ${underneath - before} more times`);
  return page;
};

tests['the usual page links to both compare views with its settings, but those each screen sets'] = async () => {
  const page = await openPage('?cpu=486dx2-66&keys=500&timing=virtual');
  await until(page, 'the first phase', (v) => v.state.mode === 0x13);
  for (const [text, want] of [['the three methods at once', '?cpu=486dx2-66&timing=virtual&compare=phases'],
    ['one method on each period PC', '?timing=virtual&compare=models']]) {
    await page.getByRole('link', { name: text }).click();
    await page.waitForSelector('#compare-screens iframe');
    const search = await page.evaluate(() => location.search);
    if (search !== want) throw new Error(`"${text}" leads to ${search}, not ${want}`);
    await page.goBack();
    await until(page, 'the page again', (v) => v.state.mode === 0x13);
  }
  return page;
};

tests['a refused compare view reads as every refusal, and shows no screens'] = async () => {
  let page = null;
  for (const [query, line] of [
    ['?compare=sideways', 'bad setting compare="sideways": expected phases or models'],
    ['?compare=phases&keys=5', 'bad setting compare="phases": each screen reaches its phase by keys of its own (give no keys with it)'],
    ['?phase=2', 'bad setting phase="2": it chooses the phase of compare=models alone'],
  ]) {
    page = await openPage(query);
    const refused = await until(page, `the refusal of ${query}`, ended);
    if (refused.status !== line) throw new Error(`${query}: the page says ${JSON.stringify(refused.status)}`);
    if (await page.$('#compare-screens')) throw new Error(`${query}: the page shows compared screens`);
  }
  return page;
};

// ---- the run

fs.mkdirSync(workDir, { recursive: true });
const server = await serve(site);
address = `http://127.0.0.1:${server.address().port}`;
browser = await chromium.launch({ executablePath: browserPath, args: browserArgs });
let failed = 0;
let ran = 0;
// ROTDEMO_WEB_TESTS: a pattern of the names of the tests to run, for work on one of them.
const chosen = new RegExp(process.env.ROTDEMO_WEB_TESTS || '');
for (const [name, test] of Object.entries(tests)) {
  if (!chosen.test(name)) continue;
  ++ran;
  const started = Date.now();
  let page = null;
  try {
    page = await test();
    const errors = page ? page.log.filter((line) => /^(error|pageerror)/.test(line)) : [];
    if (errors.length) throw new Error(`errors in the page's console:\n    ${errors.join('\n    ')}`);
    console.log(`ok   ${name} (${Date.now() - started} ms)`);
  } catch (error) {
    ++failed;
    console.log(`FAIL ${name}: ${error.message}`);
    const pages = browser.contexts().flatMap((c) => c.pages());
    const last = page || pages[pages.length - 1];
    if (last) {
      const shot = path.join(workDir, `failure-${Object.keys(tests).indexOf(name)}.png`);
      await last.screenshot({ path: shot }).catch(() => {});
      console.log(`  screenshot: ${shot}`);
      console.log(`  the page's console:\n    ${(last.log || []).join('\n    ') || '(empty)'}`);
    }
  }
  for (const context of browser.contexts()) for (const p of context.pages()) await p.close();
}
await browser.close();
server.close();
console.log(`web: ${ran - failed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
