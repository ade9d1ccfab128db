#!/usr/bin/env bash
# The converter's long trial: dsconvert built with AddressSanitizer and UBSan, run on
# mutated DXF and HPGL inputs (10,000 by default: half of each). A run fails the trial when
# it ends on a signal or a sanitizer report, takes more than 10 s, leaves OUT or a
# temporary after refusing, or writes a point data file or SVG with a number that is not
# finite. Too long for CI (scripts/test.sh runs the libFuzzer targets briefly); run it by
# hand after changing a reader. Usage: scripts/fuzz-dsconvert.sh [RUNS] [SEED]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-10000}
seed=${2:-20270102}
build="$here/build-asan"
DS_BUILD_DIR="$build" DS_TARGETS=dsconvert "$here/scripts/build.sh" Debug -DDS_WERROR=ON \
  -DDS_SANITIZE=ON -DDS_BENCH=OFF >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
kept="$build/fuzz-dsconvert-failures"
rm -rf "$kept"
python3 - "$build/bin/dsconvert" "$here/tests/fuzz" "$work" "$runs" "$seed" "$kept" <<'EOF'
import concurrent.futures, os, random, re, shutil, subprocess, sys, time

dsconvert, seeds_dir, work, runs, seed = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), int(sys.argv[5])
kept = sys.argv[6]
rng = random.Random(seed)

def seeds(folder):
    out = []
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name), 'rb') as f:
            out.append(f.read())
    return out

dxf_seeds = seeds(os.path.join(seeds_dir, 'dxf_seeds'))
plot_seeds = seeds(os.path.join(seeds_dir, 'plot_seeds'))
try:  # a drawing as a CAD program writes it, when ezdxf is there to make one
    import io, ezdxf
    doc = ezdxf.new('R2000')
    msp = doc.modelspace()
    msp.add_line((0, 0), (10, 5), dxfattribs={'layer': 'A'})
    msp.add_circle((3, 3), 2, dxfattribs={'layer': 'B'})
    msp.add_arc((5, 5), 1, 30, 300)
    msp.add_lwpolyline([(0, 0, 0, 0, 0.5), (4, 0), (4, 4)], close=True)
    msp.add_polyline2d([(1, 1), (2, 3), (5, 1)])
    msp.add_point((7, 7))
    s = io.StringIO()
    doc.write(s)
    dxf_seeds.append(s.getvalue().encode())
except ImportError:
    pass

SPECIAL = [b'1e39', b'-1e39', b'1e308', b'nan', b'inf', b'-inf', b'0', b'-0', b'1e9', b'-1e9',
           b'3.4e38', b'1e-45', b'360', b'400', b'99999999999', b'-1', b'']

def mutate(data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 6)):
        kind = rng.randrange(6)
        lines = data.split(b'\n')
        if kind == 0 and data:  # a byte changed
            data[rng.randrange(len(data))] = rng.randrange(256)
        elif kind == 1:  # a number replaced by an awkward one
            nums = [m for m in re.finditer(rb'-?\d+(\.\d+)?(e-?\d+)?', bytes(data))]
            if nums:
                m = rng.choice(nums)
                data[m.start():m.end()] = rng.choice(SPECIAL)
        elif kind == 2 and len(lines) > 2:  # lines removed
            i = rng.randrange(len(lines))
            del lines[i:i + rng.randint(1, 4)]
            data = bytearray(b'\n'.join(lines))
        elif kind == 3 and len(lines) > 2:  # lines repeated
            i = rng.randrange(len(lines))
            n = rng.randint(1, 8)
            lines[i:i] = lines[i:i + n] * rng.randint(1, 50)
            data = bytearray(b'\n'.join(lines))
        elif kind == 4 and data:  # cut short
            data = data[:rng.randrange(len(data))]
        elif kind == 5 and data:  # a piece of another place copied in
            a = rng.randrange(len(data))
            piece = data[a:a + rng.randint(1, 64)]
            b = rng.randrange(len(data))
            data[b:b] = piece
    return bytes(data)

NUMBER = re.compile(rb'(?i)(?<![a-z])(nan|inf)')

def check(case):
    i, kind, data, out_ext = case
    d = os.path.join(work, str(i))
    os.mkdir(d)
    src = os.path.join(d, 'IN.' + kind)
    out = os.path.join(d, 'OUT.' + out_ext)
    with open(src, 'wb') as f:
        f.write(data)
    env = dict(os.environ, ASAN_OPTIONS='abort_on_error=1:detect_leaks=1',
               UBSAN_OPTIONS='halt_on_error=1:abort_on_error=1:print_stacktrace=1')
    start = time.monotonic()
    try:
        p = subprocess.run([dsconvert, src, out], capture_output=True, timeout=10, env=env)
    except subprocess.TimeoutExpired:
        return i, 'ran past 10 s', b'', None
    took = time.monotonic() - start
    left = sorted(set(os.listdir(d)) - {'IN.' + kind})
    problem = None
    if p.returncode < 0 or p.returncode > 1 or b'Sanitizer' in p.stderr or b'runtime error' in p.stderr:
        problem = 'signal or sanitizer report (exit %d)' % p.returncode
    elif p.returncode == 1 and left:
        problem = 'refused but left ' + ' '.join(left)
    elif p.returncode == 0:
        if left != ['OUT.' + out_ext]:
            problem = 'converted but the folder holds ' + ' '.join(left)
        elif out_ext in ('DAT', 'SVG'):
            with open(out, 'rb') as f:
                if NUMBER.search(f.read()):
                    problem = 'a number that is not finite in OUT.' + out_ext
    if problem is None:
        for name in os.listdir(d):
            os.unlink(os.path.join(d, name))
        os.rmdir(d)
        return i, None, took, p.returncode
    return i, problem, p.stderr[-2000:], p.returncode

cases = []
for i in range(runs):
    if i % 2 == 0:
        cases.append((i, 'DXF', mutate(rng.choice(dxf_seeds)), rng.choice(['DAT', 'DAT', 'SVG', 'DXF'])))
    else:
        cases.append((i, 'PLT', mutate(rng.choice(plot_seeds)), rng.choice(['SVG', 'PNG'])))

failures, outcomes, slowest = [], {}, 0.0
with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
    for (i, problem, extra, rc), case in zip(pool.map(check, cases), cases):
        if problem:
            failures.append((i, case[1], problem, extra))
            os.makedirs(kept, exist_ok=True)
            shutil.copytree(os.path.join(work, str(i)), os.path.join(kept, str(i)))
        else:
            slowest = max(slowest, extra)
            key = (case[1], 'converted' if rc == 0 else 'refused')
            outcomes[key] = outcomes.get(key, 0) + 1
print('dsconvert under ASan/UBSan: %d runs, seed %d' % (runs, seed))
for (kind, what), n in sorted(outcomes.items()):
    print('  %s %s: %d' % ('DXF' if kind == 'DXF' else 'HPGL/DMPL', what, n))
print('slowest clean run: %.2f s' % slowest)
print('failures: %d%s' % (len(failures), ' (inputs kept in %s)' % kept if failures else ''))
for i, kind, problem, extra in failures[:20]:
    print('  case %d (%s): %s' % (i, kind, problem))
    print('    ' + extra.decode(errors='replace').replace('\n', '\n    ')[:1500])
sys.exit(1 if failures else 0)
EOF
