// Runs the renderers' benchmark (rotdemo_page_bench.js) in headless Chromium and prints its
// lines; given the built page's folder too, then opens the page at the host's own speed
// (?cpu=host) and prints what its readout reads in phase 1, over ten seconds from its fifth.
//   node bench_page.mjs FOLDER_OF_THE_BENCHMARK [FOLDER_OF_THE_PAGE]
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const folder = path.resolve(process.argv[2]);
const site = process.argv[3] ? path.resolve(process.argv[3]) : null;
const benchPage = '<!DOCTYPE html><meta charset="utf-8"><link rel="icon" href="data:,"><script src="rotdemo_page_bench.js"></script>';
const refreshHz = 70.086;
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((request, response) => {
  const pathname = new URL(request.url, 'http://x').pathname;
  const name = path.basename(pathname);
  if (pathname.startsWith('/site/') && site) {
    const file = path.join(site, path.basename(pathname.slice('/site/'.length)) || 'index.html');
    if (!fs.existsSync(file)) return response.writeHead(404).end();
    const type = types[path.extname(file)] || 'application/octet-stream';
    return response.writeHead(200, { 'Content-Type': type }).end(fs.readFileSync(file));
  }
  if (name === '' || name === 'index.html') {
    response.writeHead(200, { 'Content-Type': 'text/html' }).end(benchPage);
  } else if (name.startsWith('rotdemo_page_bench.') && fs.existsSync(path.join(folder, name))) {
    const type = name.endsWith('.wasm') ? 'application/wasm' : 'text/javascript';
    response.writeHead(200, { 'Content-Type': type }).end(fs.readFileSync(path.join(folder, name)));
  } else {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
const address = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
  args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync'],
});
const tab = await browser.newPage();
const done = new Promise((resolve) => {
  tab.on('console', (message) => {
    if (message.text() === 'done') resolve();
    else console.log(message.text());
  });
});
await tab.goto(`${address}/`);
await done;
await tab.close();

// The phase's rate over a span: the readout's frames and retraces at its start and end. The
// first seconds are left out, while the browser compiles the hot code again, optimised.
if (site) {
  const page = await browser.newPage({ viewport: { width: 1280, height: 720 } });
  await page.goto(`${address}/site/?cpu=host`);
  const reading = () => page.evaluate(async () => window.rotdemo && (await window.rotdemo.state())?.reading);
  const deadline = Date.now() + 20000;
  while (!((await reading()) || {}).rate && Date.now() < deadline) await page.waitForTimeout(50);
  await page.waitForTimeout(5000);
  const begin = await reading();
  await page.waitForTimeout(10000);
  const end = await reading();
  // The retraces from the phase's first frame to its latest, from its frames and their length.
  const retraces = (r) => r.msPerFrame * r.framesAfterFirst * refreshHz / 1000;
  const rate = (end.framesAfterFirst - begin.framesAfterFirst) * refreshHz / (retraces(end) - retraces(begin));
  console.log(`${'PagePhase1AtHostSpeed'.padEnd(30)} ${rate.toFixed(1).padStart(10)} frames/s (${end.caption}; the readout: ${end.rate})`);
  await page.close();
}
console.log(`(${await browser.version()})`);
await browser.close();
server.close();
