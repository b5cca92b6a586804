// What the page tests need: the server on a free loopback port, Debian's chromium
// through playwright-core, and the batch tools for the expected texts. Anything
// missing fails the tests; nothing is downloaded.

import { spawn, execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { chromium } from 'playwright-core';

export const kChromium = '/usr/bin/chromium';
const kStartSeconds = 20;
export const kCalculationSeconds = 240;

export function required(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (run the tests through CTest)`);
  if (name !== 'SCREENSHOT_DIR' && !fs.existsSync(value)) throw new Error(`${name}: ${value} does not exist`);
  return value;
}

// Starts process-heat-server on 127.0.0.1 with a port the system picks (and `extra`
// options); resolves to { base, stop } once it says where it listens.
export function startServer(binary, extra = []) {
  // A design search takes seconds, many more in the sanitizer build under a loaded
  // machine: the deadline is generous so that no test meets it.
  const child = spawn(binary, ['--listen', '127.0.0.1:0', '--workers', '2', '--max-seconds', String(kCalculationSeconds), ...extra],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  let log = '';
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => fail(new Error(`no "listening on" within ${kStartSeconds} s:\n${log}`)), kStartSeconds * 1000);
    const fail = (e) => { clearTimeout(timer); child.kill('SIGKILL'); reject(e); };
    child.on('error', fail);
    child.on('exit', (code) => fail(new Error(`server exited with ${code}:\n${log}`)));
    child.stderr.setEncoding('utf8');
    let started = false;
    child.stderr.on('data', (chunk) => {
      // Once started, the request log flows on unread: taking the start line again
      // would drop the exit listener that stop() waits on.
      if (started) return;
      log += chunk;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(log);
      if (m) {
        started = true;
        clearTimeout(timer);
        child.removeAllListeners('exit');
        resolve({
          base: m[1] + '/',
          stop: () => new Promise((done) => { child.on('exit', done); child.kill('SIGTERM'); }),
        });
      }
    });
  });
}

export function launchChromium() {
  if (!fs.existsSync(kChromium)) throw new Error(`${kChromium} is missing (scripts/setup-deps.sh installs chromium)`);
  return chromium.launch({
    executablePath: kChromium,
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
}

// The batch tool's NAME=TEXT lines as [name, text] pairs (an error line as
// ['error', 'KIND: MESSAGE']); a line without '=' (a drawing call) as [line, ''].
export function batchLines(tool, args) {
  let out;
  try {
    out = execFileSync(tool, args, { encoding: 'utf8' });
  } catch (e) {
    out = e.stdout;  // exit 1: a calculation that stopped still prints its lines
  }
  return out.split('\n').filter(Boolean).map((line) => {
    const eq = line.indexOf('=');
    return eq < 0 ? [line, ''] : [line.slice(0, eq), line.slice(eq + 1)];
  });
}

export const args = (inputs) => Object.entries(inputs).map(([k, v]) => `${k}=${v}`);

export function screenshotPath(dir, name) {
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}
