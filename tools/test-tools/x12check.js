// Checks an X12 837 file with the independent x12-parser: envelopes,
// counts, control numbers, hierarchical levels and claim balancing.
//   node x12check.js FILE
// Prints one line per interchange, group, transaction set and claim:
//   ISA <ISA13> IEA <IEA02> GROUPS <IEA01> <groups found>
//   GS <GS06> GE <GE02> SETS <GE01> <sets found>
//   ST <ST02> SE <SE02> COUNT <SE01> <segments from ST to SE> HL <levels> CLM <claims>
//   CLM <CLM01> <CLM02> <sum of the line charges>
// then "OK", or one "ERROR ..." line per fault and exit code 1.
// Used by the x12out compile tests on every interchange they write.
'use strict';
const readSegments = require('./readsegments');

readSegments('x12check.js', (segments) => check(segments));

// Money in cents, exactly.
function cents(text) {
  const m = /^(-?)(\d*)(?:\.(\d{0,2}))?$/.exec(text ?? '');
  if (!m || (m[2] === '' && (m[3] ?? '') === '')) return NaN;
  const whole = BigInt(m[2] === '' ? '0' : m[2]);
  const frac = BigInt(((m[3] ?? '') + '00').slice(0, 2));
  const v = whole * 100n + frac;
  return m[1] === '-' ? -v : v;
}

function check(segs) {
  const out = [];
  const errors = [];
  const fail = (what) => errors.push(what);
  let i = 0;
  if (segs.length === 0) fail('no segments');
  while (i < segs.length) {
    const isa = segs[i];
    if (isa.name !== 'ISA') {
      fail(`segment ${i + 1} is ${isa.name}, not ISA`);
      break;
    }
    i++;
    let groups = 0;
    while (i < segs.length && segs[i].name === 'GS') {
      const gs = segs[i++];
      groups++;
      let sets = 0;
      while (i < segs.length && segs[i].name === 'ST') {
        const st = segs[i];
        const start = i++;
        sets++;
        const hl = new Set();
        let levels = 0;
        let claims = 0;
        let claim = null;
        const closeClaim = () => {
          if (!claim) return;
          out.push(`CLM ${claim.id} ${claim.amount} ${claim.lines}`);
          if (cents(claim.amount) !== claim.sum)
            fail(`CLM ${claim.id}: CLM02 ${claim.amount} is not the sum of its lines ${claim.lines}`);
          claim = null;
        };
        while (i < segs.length && segs[i].name !== 'SE' && segs[i].name !== 'ST' &&
               segs[i].name !== 'GE' && segs[i].name !== 'IEA' && segs[i].name !== 'ISA') {
          const s = segs[i++];
          if (s.name === 'HL') {
            closeClaim();
            levels++;
            const id = s['1'];
            const parent = s['2'] ?? '';
            if (hl.has(id)) fail(`HL ${id} is not unique in set ${st['2']}`);
            if (parent !== '' && !hl.has(parent)) fail(`HL ${id} names parent ${parent}, not an earlier level`);
            hl.add(id);
          } else if (s.name === 'CLM') {
            closeClaim();
            claims++;
            claim = { id: s['1'], amount: s['2'], sum: 0n, lines: '' };
          } else if ((s.name === 'SV1' || s.name === 'SV2') && claim) {
            const charge = s.name === 'SV1' ? s['2'] : s['3'];
            const c = cents(charge);
            if (Number.isNaN(c)) fail(`${s.name} charge ${charge} is not an amount`);
            else claim.sum += c;
            claim.lines += (claim.lines ? '+' : '') + charge;
          }
        }
        closeClaim();
        if (i >= segs.length || segs[i].name !== 'SE') {
          fail(`set ${st['2']} has no SE`);
          continue;
        }
        const se = segs[i++];
        const count = i - start;
        out.push(`ST ${st['2']} SE ${se['2']} COUNT ${se['1']} ${count} HL ${levels} CLM ${claims}`);
        if (se['2'] !== st['2']) fail(`SE02 ${se['2']} is not ST02 ${st['2']}`);
        if (Number(se['1']) !== count) fail(`SE01 ${se['1']} but the set has ${count} segments`);
      }
      if (i >= segs.length || segs[i].name !== 'GE') {
        fail(`group ${gs['6']} has no GE`);
        break;
      }
      const ge = segs[i++];
      out.push(`GS ${gs['6']} GE ${ge['2']} SETS ${ge['1']} ${sets}`);
      if (ge['2'] !== gs['6']) fail(`GE02 ${ge['2']} is not GS06 ${gs['6']}`);
      if (Number(ge['1']) !== sets) fail(`GE01 ${ge['1']} but the group has ${sets} sets`);
    }
    if (i >= segs.length || segs[i].name !== 'IEA') {
      fail(`interchange ${isa['13']} has no IEA`);
      break;
    }
    const iea = segs[i++];
    out.push(`ISA ${isa['13']} IEA ${iea['2']} GROUPS ${iea['1']} ${groups}`);
    if (iea['2'] !== isa['13']) fail(`IEA02 ${iea['2']} is not ISA13 ${isa['13']}`);
    if (Number(iea['1']) !== groups) fail(`IEA01 ${iea['1']} but the interchange has ${groups} groups`);
    if (!/^\d{9}$/.test(isa['13'] ?? '')) fail(`ISA13 ${isa['13']} is not nine digits`);
  }
  for (const l of out) process.stdout.write(l + '\n');
  for (const e of errors) process.stdout.write(`ERROR ${e}\n`);
  if (errors.length) return 1;
  process.stdout.write('OK\n');
  return 0;
}
