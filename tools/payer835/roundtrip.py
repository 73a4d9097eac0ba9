#!/usr/bin/env python3
"""The 837 / 835 round trip of the example data directory.

    roundtrip.py PROGRAM-DIR RUN-FOLDER

Runs the typical request (example.cmd: the claims compiled to the carrier's
837), lets payer835.py answer that 837 with an 835, posts it with remit.cmd
and checks with python3-dbf what was posted: one insurance payment per paid
line (the denied line at 0.00), the claim paid at claim level named in
conv.log with its amount and the run ending with exit code 1; the same 835
again posts nothing. Prints "OK" when all holds.
"""
import os
import subprocess
import sys

import dbf

here = os.path.dirname(os.path.abspath(__file__))
top = os.path.dirname(os.path.dirname(here))
bindir, run = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
zq = os.path.join(bindir, "zqk4m520")
problems = []


def check(ok, what):
    if not ok:
        problems.append(what)


def rows(name, fields):
    t = dbf.Table(os.path.join(run, name))
    t.open(dbf.READ_ONLY)
    out = [tuple(str(r[f]).strip() for f in fields) for r in t if not dbf.is_deleted(r)]
    t.close()
    return out


subprocess.run([os.path.join(top, "scripts", "run-example.sh"), bindir, run, "example.cmd"], check=True,
               stdout=subprocess.DEVNULL)
report = subprocess.run([sys.executable, os.path.join(here, "payer835.py"), os.path.join(run, "I0000001.tcf"),
                         os.path.join(run, "remit.835")], check=True, capture_output=True, text=True).stdout.split()
expected_lines = {}
claim_level = []
for kind, key, amount in zip(report[0::3], report[1::3], report[2::3]):
    if kind == "LINE":
        expected_lines[key] = amount
    else:
        claim_level.append((key, amount))
check(len(expected_lines) >= 5 and len(claim_level) == 1, "the 835 has its lines and one claim-level payment")

# The 835 follows the 5010 remittance guide (the project's guide checker,
# which must also find a fault put into a copy). Skipped where the checker's
# parser is not installed (scripts/x12guide-check.sh exits 77), as the
# 837's guide check is.
guide = os.path.join(top, "scripts", "x12guide-check.sh")
checked = subprocess.run([guide, os.path.join(run, "remit.835")], capture_output=True, text=True)
if checked.returncode != 77:
    check(checked.returncode == 0 and checked.stdout.startswith("OK"), "the 835 follows the guide: " + checked.stdout)
    text = open(os.path.join(run, "remit.835"), encoding="latin-1").read()
    broken = os.path.join(run, "unbalanced.835")
    with open(broken, "w", encoding="latin-1", newline="") as f:
        f.write(text.replace("BPR*I*", "BPR*I*1", 1))
    checked = subprocess.run([guide, broken], capture_output=True, text=True)
    check(checked.returncode == 1 and "BPR02 is not" in checked.stdout, "the guide checker finds a BPR02 fault")


def post():
    rc = subprocess.run([zq, "remit.cmd", "1"], cwd=run, stdout=subprocess.DEVNULL).returncode
    return rc, open(os.path.join(run, "conv.log"), encoding="latin-1").read()


def posted():
    control = {k: c for k, c in rows("qdb140.dbf", ["qdb14a", "qdb14l"])}
    out = {}
    for key, kind, amount in rows("qdb150.dbf", ["qdb15a", "qdb15f", "qdb15e"]):
        if kind == "E":
            out.setdefault(control.get(key, "?" + key), []).append("%.2f" % float(amount))
    return out


rc, log = post()
check(rc == 1, "a claim paid at claim level is not posted: exit code 1 (got %d)" % rc)
got = posted()
check(got == {k: [v] for k, v in expected_lines.items()}, "every paid line posted once: %s" % got)
claim, amount = claim_level[0]
check("Claim %s Paid %s at claim level (no service line): not posted" % (claim, amount) in log,
      "conv.log names the claim paid at claim level with its amount")
check(("%s not posted." % amount) in log, "conv.log names what was paid and not posted")
check("BPR02 " in log and "(difference %s)" % amount in log, "conv.log names BPR02 against the total posted")
check("Total Paid Not Posted :%s" % amount in log, "conv.log totals the amount not posted")

rc, log = post()
check(rc == 1, "the same 835 again: exit code 1 (got %d)" % rc)
check(posted() == got, "the same 835 again posts nothing")
check("were posted before in remittance batch RB0000000001" in log, "conv.log names the batch that posted it")

if problems:
    for p in problems:
        print("FAILED: " + p)
    sys.exit(1)
print("OK")
