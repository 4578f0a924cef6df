// Runs the renderers' benchmark (rotdemo_page_bench.js) in headless Chromium and prints its
// lines.   node bench_page.mjs FOLDER_OF_THE_BENCHMARK
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { chromium } from 'playwright-core';

const folder = path.resolve(process.argv[2]);
const page = '<!DOCTYPE html><meta charset="utf-8"><link rel="icon" href="data:,"><script src="rotdemo_page_bench.js"></script>';
const server = http.createServer((request, response) => {
  const name = path.basename(new URL(request.url, 'http://x').pathname);
  if (name === '' || name === 'index.html') {
    response.writeHead(200, { 'Content-Type': 'text/html' }).end(page);
  } else if (name.startsWith('rotdemo_page_bench.') && fs.existsSync(path.join(folder, name))) {
    const type = name.endsWith('.wasm') ? 'application/wasm' : 'text/javascript';
    response.writeHead(200, { 'Content-Type': type }).end(fs.readFileSync(path.join(folder, name)));
  } else {
    response.writeHead(404).end();
  }
});
await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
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
await tab.goto(`http://127.0.0.1:${server.address().port}/`);
await done;
console.log(`(${await browser.version()})`);
await browser.close();
server.close();
