#!/usr/bin/env python3
"""Runs test programs whole: every test of a program in one process.

CTest runs each test in a process of its own; this runs each GoogleTest
program once with all its tests, in the folder and with the environment
CTest gives it, so that a test which leaves state behind (a handle, a
variable, a server) shows up. Usage:

    whole-programs.py BUILD [--jobs N] [--only REGEX] [--log DIR] [--load]

--load keeps every core busy while they run (one spinning process a core,
started before the first program and stopped after the last), as on a
machine where other builds run. Prints a line a program and ends with
'N passed, N failed'; exits 1 when any program failed.
"""
import argparse, json, os, re, subprocess, sys, concurrent.futures as cf

ap = argparse.ArgumentParser()
ap.add_argument("build")
ap.add_argument("--jobs", type=int, default=os.cpu_count() or 2)
ap.add_argument("--only", default="")
ap.add_argument("--log", default="")
ap.add_argument("--timeout", type=int, default=1500)
ap.add_argument("--load", action="store_true")
a = ap.parse_args()

out = subprocess.run(["ctest", "--show-only=json-v1"], cwd=a.build, capture_output=True, text=True, check=True).stdout
programs = {}
for t in json.loads(out)["tests"]:
    cmd = t.get("command") or []
    if not cmd or not os.path.basename(cmd[0]).startswith(("zq_", "zqk4m")):
        continue
    if a.only and not re.search(a.only, os.path.basename(cmd[0])):
        continue
    p = programs.setdefault(cmd[0], {"env": {}, "wd": a.build})
    for prop in t.get("properties", []):
        if prop["name"] == "WORKING_DIRECTORY":
            p["wd"] = prop["value"]
        elif prop["name"] == "ENVIRONMENT":
            for kv in prop["value"]:
                k, _, v = kv.partition("=")
                p["env"][k] = v

def run(exe):
    p = programs[exe]
    env = dict(os.environ, **p["env"])
    name = os.path.basename(exe)
    try:
        r = subprocess.run([exe], cwd=p["wd"], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                           timeout=a.timeout)
        ok, text = r.returncode == 0, r.stdout + r.stderr
    except subprocess.TimeoutExpired as e:
        ok, text = False, (e.stdout or b"") + (e.stderr or b"") + b"\n(timed out)\n"
    if a.log:
        os.makedirs(a.log, exist_ok=True)
        with open(os.path.join(a.log, name + ".log"), "wb") as f:
            f.write(text)
    return name, ok, text

failed = []
spinners = []
if a.load:
    # at the lowest priority the spinners would leave the tests alone
    spin = "import signal, sys\nsignal.signal(signal.SIGTERM, lambda *_: sys.exit(0))\nwhile True: pass\n"
    spinners = [subprocess.Popen([sys.executable, "-c", spin], stdin=subprocess.DEVNULL)
                for _ in range(os.cpu_count() or 2)]
    print(f"load: {len(spinners)} spinning processes", flush=True)
try:
    with cf.ThreadPoolExecutor(a.jobs) as pool:
        for name, ok, text in pool.map(run, sorted(programs)):
            print(("passed  " if ok else "FAILED  ") + name, flush=True)
            if not ok:
                failed.append(name)
                tail = text.decode("utf-8", "replace").splitlines()
                shown = [l for l in tail if "FAILED" in l or "Failure" in l or "timed out" in l][-20:]
                print("\n".join("    " + l for l in shown))
finally:
    for p in spinners:
        p.terminate()
    for p in spinners:
        try:
            p.wait(timeout=10)
        except subprocess.TimeoutExpired:
            p.kill()
print(f"whole programs: {len(programs) - len(failed)} passed, {len(failed)} failed")
sys.exit(1 if failed else 0)
