// Runs the page's test files one after another with node's test runner, on Node 18
// (Debian 12's own) as on later releases: one file at a time, so that only one
// server and one browser share the machine; results in TAP form on standard output.
// Exits non-zero when a test failed.
//
//   node run.mjs FILE…

import { run } from 'node:test';
import { tap } from 'node:test/reporters';
import path from 'node:path';

const files = process.argv.slice(2).map((f) => path.resolve(f));
if (!files.length) {
  console.error('usage: node run.mjs FILE…');
  process.exit(2);
}
const stream = run({ files, concurrency: 1 });
stream.on('test:fail', () => { process.exitCode = 1; });
stream.compose(tap).pipe(process.stdout);
