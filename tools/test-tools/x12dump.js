// Reads an X12 file with the independent x12-parser (streaming) and prints
//   --dump FILE   one line per segment: id, then each element, separated by
//                 TAB; the components of an element separated by 0x1F
//   --count FILE  "segments seconds" for the whole file (the parser's own
//                 work only: each segment is counted, not looked into)
// Used by the x12in cross-check test and by bench/x12load_bench.
'use strict';
const fs = require('node:fs');
const { X12parser } = require('x12-parser');

const [mode, file] = process.argv.slice(2);
if (!file || (mode !== '--dump' && mode !== '--count')) {
  process.stderr.write('usage: node x12dump.js --dump|--count FILE\n');
  process.exit(2);
}

const started = process.hrtime.bigint();
let segments = 0;
const out = [];
fs.createReadStream(file)
  .pipe(new X12parser())
  .on('data', (seg) => {
    // A line break after the last terminator comes out as an empty segment.
    if (seg.name === '' && seg['1'] === undefined) return;
    segments++;
    if (mode === '--count') return;
    const fields = [seg.name];
    for (let k = 1; seg[k] !== undefined; k++) {
      const parts = [seg[k]];
      for (let c = 1; seg[`${k}-${c}`] !== undefined; c++) parts.push(seg[`${k}-${c}`]);
      fields.push(parts.join('\x1f'));
    }
    out.push(fields.join('\t'));
  })
  .on('error', (err) => {
    process.stderr.write(String(err) + '\n');
    process.exit(1);
  })
  .on('end', () => {
    const seconds = Number(process.hrtime.bigint() - started) / 1e9;
    if (mode === '--count') process.stdout.write(`${segments} ${seconds}\n`);
    else process.stdout.write(out.join('\n') + '\n');
  });
