// The one way the checkers read a file: the command line's FILE (usage and
// exit code 2 without it), its segments through the independent x12-parser,
// a parse error as "ERROR parse ..." and exit code 1; `done(segments, file)`
// gives the exit code once the whole file is read.
'use strict';
const fs = require('node:fs');
const { X12parser } = require('x12-parser');

module.exports = function readSegments(program, done) {
  const file = process.argv[2];
  if (!file) {
    process.stderr.write(`usage: node ${program} FILE\n`);
    process.exit(2);
  }
  const segs = [];
  fs.createReadStream(file)
    .pipe(new X12parser())
    .on('data', (seg) => {
      if (seg.name === '' && seg['1'] === undefined) return;
      segs.push(seg);
    })
    .on('error', (err) => {
      process.stdout.write(`ERROR parse ${err}\n`);
      process.exit(1);
    })
    .on('end', () => process.exit(done(segs, file)));
};
