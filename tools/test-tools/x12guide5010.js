// Checks an 837 or 834 file against the rules of the 5010 implementation
// guides (005010X222A1 professional, 005010X223A2 institutional,
// 005010X220A1 enrollment) that the sets this system writes touch:
// envelope ids, loops and their identifiers, element usage (required, not
// used), code values, date formats, the service-line limit, the diagnosis
// code-set qualifiers, and for an 834 the member and coverage rules. The segments
// are read by the independent x12-parser; the rules are this file's own
// table-driven reading of the guides, not the compiler's code.
//   node x12guide5010.js FILE
// Prints one "ERROR seg N (ID): ..." line per fault, then "OK" (exit 0) or
// exit 1. An 837 group whose GS08 names no 5010 837 guide is an error too.
'use strict';
const fs = require('node:fs');
const readSegments = require('./readsegments');

readSegments('x12guide5010.js', (segs, file) => segs.some((g) => g.name === 'GS' && (g['8'] ?? '').trim() === ENROLLMENT)
    ? checkEnrollment(segs, trailingBlanks(file)) : check(segs, trailingBlanks(file)));

// Prints one "ERROR ..." line per fault, or "OK"; the exit code.
function report(errors) {
  for (const e of errors) process.stdout.write(`ERROR ${e}\n`);
  if (errors.length) return 1;
  process.stdout.write('OK\n');
  return 0;
}

// Data elements that end in blanks (the parser hands them over trimmed):
// read from the file itself, with the separators its ISA names.
function trailingBlanks(name) {
  const text = fs.readFileSync(name, 'latin1');
  if (!text.startsWith('ISA') || text.length < 106) return [];
  const element = text[3];
  const terminator = text[105];
  const found = [];
  text.split(terminator).forEach((raw, i) => {
    const parts = raw.replace(/^[\r\n]+/, '').split(element);
    if (parts[0] === 'ISA') return;
    for (let k = 1; k < parts.length; k++)
      if (/ $/.test(parts[k])) found.push(`seg ${i + 1} (${parts[0]}): ${parts[0]}${String(k).padStart(2, '0')} "${parts[k]}" ends in blanks`);
  });
  return found;
}

// The 834 benefit enrollment guide (005010X220A1): the sponsor and payer,
// and per member INS, REF*0F, NM1*IL and per coverage HD with DTP*348.
const ENROLLMENT = '005010X220A1';
function checkEnrollment(all, blanks) {
  const errors = [...blanks];
  let n = 0;
  const fail = (seg, what) => errors.push(`seg ${n} (${seg.name}): ${what}`);
  const el = (seg, k) => (seg[k] ?? '').trim();
  const need = (seg, k, what) => {
    if (el(seg, k) === '') fail(seg, `${seg.name}${String(k).padStart(2, '0')} (${what}) is required`);
  };
  const oneOf = (seg, k, list, what) => {
    const v = el(seg, k);
    if (v !== '' && !list.includes(v)) fail(seg, `${seg.name}${String(k).padStart(2, '0')} ${v} is no ${what} code`);
  };
  let sponsor = false;
  let payer = false;
  let member = null; // { ref0F, nm1 }
  let coverage = null; // { dtp348 }
  const closeCoverage = (seg) => {
    if (coverage && !coverage.dtp348) fail(seg, 'health coverage (2300) without DTP*348 (benefit begin date)');
    coverage = null;
  };
  const closeMember = (seg) => {
    closeCoverage(seg);
    if (!member) return;
    if (!member.ref0F) fail(seg, 'member (2000) without REF*0F (subscriber identifier)');
    if (!member.nm1) fail(seg, 'member (2000) without NM1*IL');
    member = null;
  };
  for (const seg of all) {
    n++;
    switch (seg.name) {
      case 'ISA':
        if (el(seg, 12) !== '00501') fail(seg, `ISA12 ${el(seg, 12)} is not 00501`);
        break;
      case 'GS':
        if (el(seg, 1) !== 'BE') fail(seg, `GS01 ${el(seg, 1)} is not BE`);
        break;
      case 'ST':
        if (el(seg, 1) !== '834') fail(seg, `ST01 ${el(seg, 1)} is not 834`);
        if (el(seg, 3) !== ENROLLMENT) fail(seg, `ST03 ${el(seg, 3)} is not ${ENROLLMENT}`);
        sponsor = payer = false;
        break;
      case 'BGN':
        oneOf(seg, 1, ['00', '15', '22'], 'transaction set purpose');
        need(seg, 2, 'reference');
        need(seg, 3, 'date');
        need(seg, 8, 'action');
        oneOf(seg, 8, ['2', '4', 'RX'], 'action');
        break;
      case 'N1':
        if (member) break;
        if (el(seg, 1) === 'P5') sponsor = true;
        else if (el(seg, 1) === 'IN') payer = true;
        need(seg, 3, 'identification code qualifier');
        need(seg, 4, 'identification code');
        break;
      case 'INS':
        closeMember(seg);
        if (!sponsor) fail(seg, 'no sponsor (N1*P5) before the members');
        if (!payer) fail(seg, 'no payer (N1*IN) before the members');
        member = { ref0F: false, nm1: false };
        oneOf(seg, 1, ['Y', 'N'], 'subscriber indicator');
        need(seg, 2, 'relationship');
        need(seg, 3, 'maintenance type');
        oneOf(seg, 3, ['001', '021', '024', '025', '026', '030', '032'], 'maintenance type');
        need(seg, 5, 'benefit status');
        oneOf(seg, 5, ['A', 'C', 'S', 'T'], 'benefit status');
        break;
      case 'REF':
        need(seg, 1, 'qualifier');
        need(seg, 2, 'reference');
        if (member && !coverage && el(seg, 1) === '0F') member.ref0F = true;
        break;
      case 'NM1':
        if (member && el(seg, 1) === 'IL') {
          member.nm1 = true;
          need(seg, 3, 'member name');
        }
        break;
      case 'DMG':
        if (el(seg, 1) !== 'D8') fail(seg, `DMG01 ${el(seg, 1)} is not D8`);
        if (!/^\d{8}$/.test(el(seg, 2))) fail(seg, `DMG02 ${el(seg, 2)} is not a date`);
        oneOf(seg, 3, ['F', 'M', 'U'], 'gender');
        break;
      case 'HD':
        closeCoverage(seg);
        if (!member) fail(seg, 'HD outside a member');
        coverage = { dtp348: false };
        need(seg, 1, 'maintenance type');
        need(seg, 3, 'insurance line');
        break;
      case 'DTP':
        if (!/^\d{8}$/.test(el(seg, 3)) || el(seg, 2) !== 'D8') fail(seg, `DTP ${el(seg, 2)} ${el(seg, 3)} is not a D8 date`);
        if (coverage && el(seg, 1) === '348') coverage.dtp348 = true;
        break;
      case 'SE':
        closeMember(seg);
        break;
      default:
        break;
    }
  }
  return report(errors);
}

const GUIDES = { '005010X222A1': 'P', '005010X223A2': 'I' };

// Element values of the guides, by claim type where they differ.
const CODES = {
  SBR01: ['A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'P', 'S', 'T', 'U'],
  SBR09: ['11', '12', '13', '14', '15', '16', '17', 'AM', 'BL', 'CH', 'CI', 'DS', 'FI', 'HM', 'LM', 'MA', 'MB',
    'MC', 'OF', 'TV', 'VA', 'WC', 'ZZ'],
  CLM07: ['A', 'B', 'C'],
  CLM08: ['N', 'W', 'Y'],
  CLM09: ['I', 'Y'],
  PRODUCT: ['ER', 'HC', 'HP', 'IV', 'WK', 'AD', 'NU'],
  UNIT_P: ['MJ', 'UN'],
  UNIT_I: ['DA', 'UN'],
  // HI qualifiers: [ICD-10 form, ICD-9 form] pairs and the non-diagnosis kinds.
  HI_P: ['ABK', 'ABF', 'BK', 'BF'],
  HI_I: ['ABK', 'BK', 'ABJ', 'BJ', 'ABF', 'BF', 'ABN', 'BN', 'APR', 'PR', 'BBR', 'BR', 'BBQ', 'BQ', 'BI', 'BH',
    'BE', 'BG', 'DR', 'TC', 'CAH'],
  ICD10: ['ABK', 'ABJ', 'ABF', 'ABN', 'APR', 'BBR', 'BBQ'],
  ICD9: ['BK', 'BJ', 'BF', 'BN', 'PR', 'BR', 'BQ'],
  PROVIDER_ENTITIES: ['82', '71', '72', 'DN', 'DK', 'DQ', 'ZZ', 'P3', '77', 'FA', 'LI', 'TL', 'DD', 'QB', '85'],
};
// Claim-level dates and their formats (DTP01 -> allowed DTP02).
const DATES = {
  P: { 431: ['D8'], 454: ['D8'], 304: ['D8'], 453: ['D8'], 439: ['D8'], 484: ['D8'], 455: ['D8'], 471: ['D8'],
    314: ['D8', 'RD8'], 360: ['D8'], 361: ['D8'], 297: ['D8'], 296: ['D8'], 435: ['D8'], 96: ['D8'],
    90: ['D8'], 91: ['D8'], 444: ['D8'], 50: ['D8'], 472: ['D8', 'RD8'], 573: ['D8'], 738: ['D8'], 739: ['D8'],
    480: ['D8'], 481: ['D8'], 607: ['D8'], 463: ['D8'], 461: ['D8'], 411: ['D8'], 119: ['D8'] },
  I: { 96: ['TM'], 434: ['RD8'], 435: ['D8', 'DT'], 50: ['D8'], 472: ['D8', 'RD8'], 573: ['D8'], 471: ['D8'] },
};
const SERVICE_LINES = { P: 50, I: 999 };

function check(all, blanks) {
  const errors = [...blanks];
  let n = 0; // 1-based position of the segment at hand
  const fail = (seg, what) => errors.push(`seg ${n} (${seg.name}): ${what}`);
  const el = (seg, k) => (seg[k] ?? '').trim();
  const comp = (seg, k, c) => (c === 0 ? el(seg, k) : (seg[`${k}-${c}`] ?? '').trim());
  const empty = (seg, from, to, what) => {
    for (let k = from; k <= to; k++) if (el(seg, k) !== '') fail(seg, `${seg.name}${String(k).padStart(2, '0')} is not used ${what}`);
  };
  const need = (seg, k, what) => {
    if (el(seg, k) === '') fail(seg, `${seg.name}${String(k).padStart(2, '0')} (${what}) is required`);
  };
  const oneOf = (seg, k, list, what) => {
    const v = el(seg, k);
    if (v !== '' && !list.includes(v)) fail(seg, `${seg.name}${String(k).padStart(2, '0')} ${v} is no ${what} code`);
  };
  const dateOk = (format, text) =>
    (format === 'D8' && /^\d{8}$/.test(text)) || (format === 'RD8' && /^\d{8}-\d{8}$/.test(text)) ||
    (format === 'DT' && /^\d{12}$/.test(text)) || (format === 'TM' && /^([01]\d|2[0-3])[0-5]\d$/.test(text));
  const amountOk = (text) => /^-?\d+(\.\d{1,2})?$/.test(text);

  let kind = null; // 'P' or 'I' of the group at hand
  let loop = '';
  let claim = null; // { lines, hiSets: Set, ref2010AA }
  let billing = null;
  let billingNpi = '';
  // The line adjudication (2430) at hand: { dtp573 }.
  let adjudication = null;
  const closeAdjudication = (seg) => {
    if (adjudication && !adjudication.dtp573) fail(seg, 'line adjudication (2430) without DTP*573 (adjudication date)');
    adjudication = null;
  };
  // The professional service line at hand: { n, dtp472 }.
  let line = null;
  const closeLine = (seg) => {
    if (line && kind === 'P' && !line.dtp472) fail(seg, `service line ${line.n}: DTP*472 (date of service) is required`);
    line = null;
  };
  const closeClaim = (seg) => {
    closeAdjudication(seg);
    if (!claim) return;
    if (kind === 'I' && !claim.attending) fail(seg, `claim ${claim.id}: the attending provider (NM1*71) is required`);
    if (kind === 'P' && !claim.hi) fail(seg, `claim ${claim.id}: HI (diagnosis) is required in a professional claim`);
    closeLine(seg);
    if (kind === 'I' && !claim.cl1) fail(seg, `claim ${claim.id}: CL1 is required in an institutional claim`);
    if (kind === 'I' && !claim.statement) fail(seg, `claim ${claim.id}: DTP*434 (statement dates) is required`);
    if (claim.lines === 0) fail(seg, `claim ${claim.id}: no service line`);
    if (claim.lines > SERVICE_LINES[kind])
      fail(seg, `claim ${claim.id}: ${claim.lines} service lines, more than the ${SERVICE_LINES[kind]} the guide allows`);
    if (claim.codeSets.size > 1) fail(seg, `claim ${claim.id}: ICD-9 and ICD-10 qualifiers mixed`);
    claim = null;
  };
  const closeBilling = (seg) => {
    if (!billing) return;
    if (!billing.nm1) fail(seg, '2010AA billing provider NM1*85 is missing');
    if (!billing.n3 || !billing.n4) fail(seg, '2010AA billing provider address (N3, N4) is required');
    if (!billing.taxId) fail(seg, '2010AA REF*EI (or REF*SY) with the tax id is required');
    billing = null;
  };

  for (const seg of all) {
    n++;
    const id = seg.name;
    switch (id) {
      case 'ISA':
        if (el(seg, 12) !== '00501') fail(seg, `ISA12 ${el(seg, 12)} is not 00501`);
        break;
      case 'GS':
        kind = GUIDES[el(seg, 8)] ?? null;
        if (!kind) fail(seg, `GS08 ${el(seg, 8)} names no 5010 837 guide`);
        break;
      case 'ST':
        loop = 'HEADER';
        if (GUIDES[el(seg, 3)] !== kind) fail(seg, `ST03 ${el(seg, 3)} is not the group's guide`);
        break;
      case 'SE':
      case 'GE':
      case 'IEA':
        closeClaim(seg);
        closeBilling(seg);
        loop = '';
        break;
      case 'BHT':
        need(seg, 1, 'structure');
        need(seg, 3, 'reference');
        need(seg, 4, 'date');
        break;
      case 'HL': {
        closeClaim(seg);
        closeBilling(seg);
        const level = el(seg, 3);
        loop = { 20: '2000A', 22: '2000B', 23: '2000C' }[level] ?? `HL${level}`;
        if (loop.startsWith('HL')) fail(seg, `HL03 ${level} is no 837 level`);
        if (level === '20') billing = { nm1: false, n3: false, n4: false, taxId: false };
        break;
      }
      case 'PRV':
        if (loop === '2000A' || loop === '2010AA') {
          if (el(seg, 1) !== 'BI') fail(seg, `billing PRV01 ${el(seg, 1)} is not BI`);
        } else if (loop === '2310B' || loop === '2420A') {
          if (el(seg, 1) !== 'PE') fail(seg, `rendering PRV01 ${el(seg, 1)} is not PE`);
        } else if (loop === '2310A' && kind === 'I') {
          if (el(seg, 1) !== 'AT') fail(seg, `attending PRV01 ${el(seg, 1)} is not AT`);
        }
        if (el(seg, 2) !== 'PXC') fail(seg, `PRV02 ${el(seg, 2)} is not PXC`);
        need(seg, 3, 'taxonomy code');
        break;
      case 'NM1': {
        const entity = el(seg, 1);
        if (loop === 'HEADER' || loop === '1000A' || loop === '1000B') {
          if (entity === '41') loop = '1000A';
          if (entity === '40') loop = '1000B';
          need(seg, 3, 'name');
          if (el(seg, 8) !== '46') fail(seg, `NM108 ${el(seg, 8)} is not 46`);
          need(seg, 9, 'id');
          break;
        }
        if (loop === '2000A' || loop.startsWith('2010A')) {
          if (entity === '85') {
            loop = '2010AA';
            billing.nm1 = true;
            billingNpi = el(seg, 9);
            need(seg, 3, 'billing provider name');
            if (el(seg, 8) !== 'XX') fail(seg, `billing provider NM108 ${el(seg, 8)} is not XX`);
            if (!/^\d{10}$/.test(el(seg, 9))) fail(seg, `billing provider NM109 ${el(seg, 9)} is not an NPI`);
          } else if (entity === '87') {
            loop = '2010AB';
            empty(seg, 3, 9, 'in the pay-to loop');
          } else {
            fail(seg, `NM1*${entity} has no place in loop 2000A`);
          }
          break;
        }
        if (loop === '2000B' || loop.startsWith('2010B')) {
          if (entity === 'IL') {
            loop = '2010BA';
            need(seg, 3, 'subscriber name');
            oneOf(seg, 8, ['MI', 'II'], 'subscriber id');
            need(seg, 9, 'subscriber id');
          } else if (entity === 'PR') {
            loop = '2010BB';
            need(seg, 3, 'payer name');
            oneOf(seg, 8, ['PI', 'XV'], 'payer id');
            need(seg, 9, 'payer id');
          } else {
            fail(seg, `NM1*${entity} has no place in loop 2000B`);
          }
          break;
        }
        if (loop === '2000C' || loop === '2010CA') {
          loop = '2010CA';
          if (entity !== 'QC') fail(seg, `NM1*${entity} has no place in loop 2000C`);
          need(seg, 3, 'patient name');
          empty(seg, 8, 9, 'for the patient');
          break;
        }
        if (loop.startsWith('23') || loop.startsWith('24')) {
          const line = loop.startsWith('24');
          if (loop.startsWith('232') || loop.startsWith('2330')) {
            loop = entity === 'IL' ? '2330A' : entity === 'PR' ? '2330B' : '2330';
            if (entity === 'IL' || entity === 'PR') need(seg, 9, entity === 'IL' ? 'other subscriber id' : 'other payer id');
            if (entity === 'PR' && claim) claim.otherPayers.push(el(seg, 9));
            break;
          }
          closeAdjudication(seg);
          loop = line ? '2420' : '2310';
          if (entity === '82') loop += line ? 'A' : 'B';
          else if (entity === '71') loop += 'A';
          if (entity === '71' && claim && !line) claim.attending = true;
          if (entity === '82' && !line && kind === 'P' && el(seg, 9) !== '' && el(seg, 9) === billingNpi)
            fail(seg, 'NM1*82 repeats the billing provider (2310B is for another rendering provider)');
          if (CODES.PROVIDER_ENTITIES.includes(entity) && (el(seg, 8) !== '' || el(seg, 9) !== '')) {
            if (el(seg, 8) !== 'XX') fail(seg, `NM108 ${el(seg, 8)} of a provider is not XX`);
            if (!/^\d{10}$/.test(el(seg, 9))) fail(seg, `NM109 ${el(seg, 9)} of a provider is not an NPI`);
          }
          break;
        }
        fail(seg, `NM1*${entity} outside any loop that takes it`);
        break;
      }
      case 'N3':
        need(seg, 1, 'address');
        if (loop === '2010AA') billing.n3 = true;
        break;
      case 'N4':
        need(seg, 1, 'city');
        if (loop === '2010AA') {
          billing.n4 = true;
          if (el(seg, 4) === '' && !/^\d{9}$/.test(el(seg, 3)))
            fail(seg, `2010AA N403 ${el(seg, 3)} is not the 9-digit ZIP+4 of the billing provider`);
        }
        break;
      case 'PER':
        if (loop === '1000A') {
          need(seg, 3, 'communication number qualifier');
          need(seg, 4, 'communication number');
        }
        break;
      case 'REF':
        if (/^(2310|2420)/.test(loop) && !['0B', '1G', 'G2', 'LU'].includes(el(seg, 1)))
          fail(seg, `REF*${el(seg, 1)} is no provider secondary id qualifier (0B, 1G, G2, LU)`);
        if (loop === 'HEADER') fail(seg, `REF*${el(seg, 1)} in the header is not used in 5010`);
        else if (loop === '2010AA') {
          if (['EI', 'SY'].includes(el(seg, 1))) billing.taxId = true;
          else fail(seg, `REF*${el(seg, 1)} has no place in 2010AA (EI or SY only)`);
        } else if (loop === '2010AB') fail(seg, 'the pay-to loop has no REF');
        need(seg, 1, 'qualifier');
        need(seg, 2, 'reference');
        break;
      case 'SBR':
        if (loop === '2000B') {
          oneOf(seg, 1, CODES.SBR01, 'payer responsibility');
          oneOf(seg, 9, CODES.SBR09, 'claim filing indicator');
        } else if (claim) {
          loop = '2320';
          claim.otherPayer = true;
          oneOf(seg, 2, ['01', '18', '19', '20', '21', '39', '40', '53', 'G8'], 'individual relationship');
          oneOf(seg, 5, ['12', '13', '14', '15', '16', '41', '42', '43', '47'], 'insurance type');
          oneOf(seg, 1, CODES.SBR01, 'payer responsibility');
          need(seg, 2, 'relationship');
        }
        need(seg, 1, 'payer responsibility');
        break;
      case 'PAT':
        if (loop !== '2000C') fail(seg, 'PAT outside the patient level');
        need(seg, 1, 'relationship');
        break;
      case 'DMG':
        if (loop === '2320' || loop.startsWith('2330')) fail(seg, 'DMG has no place in the other subscriber loops');
        if (el(seg, 1) !== 'D8') fail(seg, `DMG01 ${el(seg, 1)} is not D8`);
        if (!dateOk('D8', el(seg, 2))) fail(seg, `DMG02 ${el(seg, 2)} is not a date`);
        oneOf(seg, 3, ['F', 'M', 'U'], 'gender');
        break;
      case 'CLM': {
        closeClaim(seg);
        loop = '2300';
        claim = { id: el(seg, 1), lines: 0, codeSets: new Set(), cl1: false, statement: false, attending: false,
          otherPayer: false, otherPayers: [] };
        need(seg, 1, 'patient control number');
        if (!amountOk(el(seg, 2))) fail(seg, `CLM02 ${el(seg, 2)} is not an amount`);
        empty(seg, 3, 4, '');
        if (comp(seg, 5, 0) === '') fail(seg, 'CLM05-1 (place of service / facility code) is required');
        if (comp(seg, 5, 1) !== (kind === 'I' ? 'A' : 'B')) fail(seg, `CLM05-2 ${comp(seg, 5, 1)} is not ${kind === 'I' ? 'A' : 'B'}`);
        if (comp(seg, 5, 2) === '') fail(seg, 'CLM05-3 (claim frequency) is required');
        if (kind === 'P') {
          need(seg, 6, 'provider signature');
          oneOf(seg, 6, ['N', 'Y'], 'yes/no');
        } else {
          empty(seg, 6, 6, 'in an institutional claim');
        }
        need(seg, 7, 'assignment');
        oneOf(seg, 7, CODES.CLM07, 'assignment');
        need(seg, 8, 'benefits assignment');
        oneOf(seg, 8, CODES.CLM08, 'benefits assignment');
        need(seg, 9, 'release of information');
        oneOf(seg, 9, CODES.CLM09, 'release of information');
        if (kind === 'I') empty(seg, 10, 10, 'in an institutional claim');
        else oneOf(seg, 10, ['P'], 'patient signature source');
        break;
      }
      case 'DTP': {
        const q = Number(el(seg, 1));
        const format = el(seg, 2);
        if (!dateOk(format, el(seg, 3))) fail(seg, `DTP03 ${el(seg, 3)} is not a ${format} value`);
        if (loop.startsWith('2300') || loop.startsWith('2400')) {
          const allowed = DATES[kind]?.[q];
          if (!allowed) fail(seg, `DTP*${el(seg, 1)} is no ${kind === 'I' ? 'institutional' : 'professional'} claim or line date`);
          else if (!allowed.includes(format)) fail(seg, `DTP*${el(seg, 1)} takes ${allowed.join(' or ')}, not ${format}`);
          if (q === 434 && claim) claim.statement = true;
        }
        if (loop === '2430' && q === 573) adjudication.dtp573 = true;
        if (loop === '2400' && q === 472 && line) line.dtp472 = true;
        break;
      }
      case 'CL1':
        if (kind !== 'I') fail(seg, 'CL1 is not used in a professional claim');
        if (claim) claim.cl1 = true;
        need(seg, 3, 'patient status');
        break;
      case 'AMT':
        need(seg, 1, 'qualifier');
        if (!amountOk(el(seg, 2))) fail(seg, `AMT02 ${el(seg, 2)} is not an amount`);
        if (el(seg, 1) === 'C5') fail(seg, 'AMT*C5 is not used in 5010');
        if (loop === '2300' && kind === 'P' && el(seg, 1) !== 'F5' && el(seg, 1) !== 'MA')
          fail(seg, `AMT*${el(seg, 1)} has no place in 2300 (F5)`);
        break;
      case 'HI': {
        const allowed = kind === 'I' ? CODES.HI_I : CODES.HI_P;
        for (let k = 1; k <= 12 && seg[k] !== undefined; k++) {
          const q = comp(seg, k, 0);
          if (q === '' && comp(seg, k, 1) === '') continue;
          if (!allowed.includes(q)) fail(seg, `HI${String(k).padStart(2, '0')}-1 ${q} is no ${kind === 'I' ? 'institutional' : 'professional'} qualifier`);
          if (kind === 'P' && k === 1 && !['ABK', 'BK'].includes(q)) fail(seg, `HI01-1 ${q} is not the principal diagnosis (ABK/BK)`);
          if (kind === 'P' && k > 1 && !['ABF', 'BF'].includes(q)) fail(seg, `HI${String(k).padStart(2, '0')}-1 ${q} is not ABF/BF`);
          if (comp(seg, k, 1) === '') fail(seg, `HI${String(k).padStart(2, '0')}-2 (code) is required`);
          if (/\./.test(comp(seg, k, 1))) fail(seg, `HI${String(k).padStart(2, '0')}-2 ${comp(seg, k, 1)} carries a dot`);
          if (claim && CODES.ICD10.includes(q)) claim.codeSets.add('10');
          if (claim && CODES.ICD9.includes(q)) claim.codeSets.add('9');
          if (claim && ['ABK', 'BK'].includes(q)) claim.hi = true;
        }
        break;
      }
      case 'SVD':
        if (!claim || !claim.otherPayer) fail(seg, 'SVD (line adjudication) without an other payer (2320) in the claim');
        closeAdjudication(seg);
        loop = '2430';
        adjudication = { dtp573: false };
        need(seg, 1, 'other payer id');
        if (claim && !claim.otherPayers.includes(el(seg, 1)))
          fail(seg, `SVD01 ${el(seg, 1)} names no other payer of the claim (2330B NM109)`);
        if (!amountOk(el(seg, 2))) fail(seg, `SVD02 ${el(seg, 2)} is not an amount`);
        break;
      case 'CAS':
        if (loop === '2430' || loop === '2320') {
          need(seg, 1, 'adjustment group');
          oneOf(seg, 1, ['CO', 'CR', 'OA', 'PI', 'PR'], 'claim adjustment group');
          need(seg, 2, 'adjustment reason');
          if (!amountOk(el(seg, 3))) fail(seg, `CAS03 ${el(seg, 3)} is not an amount`);
        } else {
          fail(seg, 'CAS outside the other payer (2320) and line adjudication (2430) loops');
        }
        break;
      case 'LX':
        closeAdjudication(seg);
        closeLine(seg);
        if (!claim) fail(seg, 'LX outside a claim');
        else claim.lines++;
        loop = '2400';
        line = { n: claim ? claim.lines : 0, dtp472: false };
        if (claim && el(seg, 1) !== String(claim.lines)) fail(seg, `LX01 ${el(seg, 1)} is not ${claim.lines}`);
        break;
      case 'SV1':
        if (kind !== 'P') fail(seg, 'SV1 in an institutional claim');
        if (!CODES.PRODUCT.includes(comp(seg, 1, 0)) || comp(seg, 1, 1) === '') fail(seg, 'SV101 needs a qualifier and a procedure code');
        if (!amountOk(el(seg, 2))) fail(seg, `SV102 ${el(seg, 2)} is not an amount`);
        oneOf(seg, 3, CODES.UNIT_P, 'unit');
        need(seg, 3, 'unit');
        if (!/^\d+(\.\d+)?$/.test(el(seg, 4))) fail(seg, `SV104 ${el(seg, 4)} is not a quantity`);
        if (!/^([1-9]|1[0-2])$/.test(comp(seg, 7, 0))) fail(seg, `SV107-1 ${comp(seg, 7, 0)} is no diagnosis pointer`);
        break;
      case 'SV2':
        if (kind !== 'I') fail(seg, 'SV2 in a professional claim');
        need(seg, 1, 'revenue code');
        if (el(seg, 2) !== '' && (!CODES.PRODUCT.includes(comp(seg, 2, 0)) || comp(seg, 2, 1) === ''))
          fail(seg, 'SV202 needs a qualifier and a procedure code');
        if (!amountOk(el(seg, 3))) fail(seg, `SV203 ${el(seg, 3)} is not an amount`);
        oneOf(seg, 4, CODES.UNIT_I, 'unit');
        need(seg, 4, 'unit');
        if (!/^\d+(\.\d+)?$/.test(el(seg, 5))) fail(seg, `SV205 ${el(seg, 5)} is not a quantity`);
        break;
      case 'OI':
        oneOf(seg, 3, ['N', 'W', 'Y'], 'benefits assignment');
        oneOf(seg, 4, ['P'], 'patient signature source');
        need(seg, 3, 'benefits assignment');
        need(seg, 6, 'release of information');
        break;
      default:
        break;
    }
  }
  return report(errors);
}
