#!/usr/bin/env bash
# Measures the updater's speed against its goals and prints one table:
#  - the benchmark programs of bench/ (host stack, parsers, whole update on the
#    virtual clock);
#  - one whole process, `corva-fwupdate --silentupdate` on an emulated camera
#    answering each request after 1 ms, in real time: wall-clock time, process
#    CPU time and peak resident memory, against the protocol's floor (the waits
#    the protocol prescribes plus requests x latency, counted by the same
#    update replayed on the virtual clock and checked against the run's log);
#  - the same process with a 16 MiB firmware image, for peak memory against
#    the image size (time-scaled: only memory is measured there).
#  - when a test tree is at hand (CORVA_TEST_BUILD, default build/test, as
#    scripts/test.sh leaves it), the ioctls of one extension-unit write on the
#    libusb path, counted by the usbfs test under umockdev.
#   scripts/bench.sh [build-dir]     (default build/bench, optimised, no sanitizers)
# Takes about a minute; the machine should be otherwise idle for steady figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" --target corva_bench_UvcRoundTrips corva_bench_Parsers corva_bench_WholeUpdate \
  corva-fwupdate corva-make-images corva_bundle

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$build/bin
bundle=$build/share/corva-fwupdate

for program in UvcRoundTrips Parsers WholeUpdate; do
  "$bin/corva_bench_$program" --benchmark_out="$work/$program.json" --benchmark_out_format=json
done

# The shipped camera, answering every request after 1 ms.
python3 - "$bundle/Resources/profiles/camera-outdated.json" "$work/latency-1ms.json" <<'EOF'
import json, sys
profile = json.load(open(sys.argv[1]))
for camera in profile["cameras"]:
    camera["latencyMs"] = 1
json.dump(profile, open(sys.argv[2], "w"))
EOF

# A copy of the bundle whose firmware image is 16 MiB.
big=$work/bundle-16MiB
cp -r "$bundle" "$big"
# Tag, body, version marker, ">" and four trailing bytes: exactly 16 MiB.
trailer='VERSIONMAGIC<2.6.9999'
"$bin/corva-make-images" video "$big/Resources/VIDEO.bin" 2.6.9999 \
  --body $((16 * 1024 * 1024 - 6 - ${#trailer} - 5))
(cd "$big/Resources" && "$bin/corva-make-images" digests SHA256SUMS VIDEO.bin EEPROM.bin)

allocator=()
# One unattended update in a fresh camera state: wall, CPU (user + system) and
# peak resident memory of the process, as JSON in $work/<name>.run.json.
run_update() {
  local name=$1 profile=$2 scale=$3 bundle_dir=$4
  mkdir -p "$work/$name"
  env "${allocator[@]}" CORVA_USB_BACKEND=emulated CORVA_EMULATED_CAMERA="$profile" \
    CORVA_EMULATED_STATE="$work/$name/camera.json" CORVA_TIME_SCALE="$scale" CORVA_BUNDLE_DIR="$bundle_dir" \
    CORVA_LOG_DIR="$work/$name/log" CORVA_POWER_SUPPLY_DIR="$work/no-power-supplies" \
    python3 - "$work/$name.run.json" "$bin/corva-fwupdate" --silentupdate <<'EOF'
import json, resource, subprocess, sys, time
start = time.monotonic()
status = subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL).returncode
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
json.dump({"status": status, "wall_s": wall, "cpu_s": usage.ru_utime + usage.ru_stime,
           "peak_rss_MiB": usage.ru_maxrss / 1024}, open(sys.argv[1], "w"))
EOF
}
echo "Whole update in real time (about 35 s) ..."
run_update real "$work/latency-1ms.json" 1 "$bundle"
run_update baseline camera-outdated 1000 "$bundle"
run_update image-16MiB camera-outdated 1000 "$big"
# The same with the C library's allocator handing every block of 1 MiB or more
# back to the system when freed: the peak of what is live, without the freed
# image copies the allocator keeps.
allocator=(MALLOC_MMAP_THRESHOLD_=1048576)
run_update image-16MiB-returned camera-outdated 1000 "$big"

usbfs_tests=${CORVA_TEST_BUILD:-$root/build/test}/bin/corva_usbfs_tests
if [[ -x $usbfs_tests ]]; then
  "$root/tests/usbfs/under-umockdev.sh" "$usbfs_tests" \
    --gtest_filter=UsbfsTest.KernelDriverIsDetachedAndTheInterfaceClaimedOncePerOpen \
    --gtest_output="xml:$work/usbfs.xml" >/dev/null || true
fi

python3 - "$work" "$bundle" <<'EOF'
import json, os, re, sys
import xml.etree.ElementTree as ElementTree
work, bundle = sys.argv[1], sys.argv[2]

def benchmarks(program):
    return {b["name"]: b for b in json.load(open(f"{work}/{program}.json"))["benchmarks"]}

def run(name):
    result = json.load(open(f"{work}/{name}.run.json"))
    if result["status"] != 0:
        sys.exit(f"the {name} update ended with status {result['status']}; its log is in {work}/{name}/log")
    return result

stack = benchmarks("UvcRoundTrips")
parsers = benchmarks("Parsers")
whole = benchmarks("WholeUpdate")
floor = whole["BM_ProtocolFloor/iterations:1"]
real, baseline, big, returned = run("real"), run("baseline"), run("image-16MiB"), run("image-16MiB-returned")

# The floor was counted on the same update replayed on the virtual clock:
# the run's log must show the same images and tasks.
log = open(f"{work}/real/log/LogFile.log", encoding="utf-8").read()
tasks = log.count("Starting task '")
firmware = re.search(r"firmware image is (\d+) bytes", log)
eeprom = re.search(r"EEPROM image is (\d+) bytes", log)
if tasks != 2 or not firmware or not eeprom:
    sys.exit("the real-time run's log does not show a whole update of both tasks")
if int(firmware.group(1)) != os.path.getsize(f"{bundle}/Resources/VIDEO.bin"):
    sys.exit("the real-time run did not send the shipped firmware image that the floor was counted with")

rows = []
def row(figure, value, goal, ratio):
    rows.append((figure, value, goal, ratio))

writes = stack["BM_FirmwarePieceWrite"]["items_per_second"]
reads = stack["BM_FirmwareVersionRead"]["items_per_second"]
row("piece writes per second (zero latency)", f"{writes:,.0f}", ">= 1,000,000", f"{writes / 1e6:.2f}")
row("version reads per second (zero latency)", f"{reads:,.0f}", "(as lean as writes)",
    f"{reads / writes:.2f} of writes")
row("S-record parse", f"{parsers['BM_S19Parse']['bytes_per_second'] / 1e6:.1f} MB/s", "", "")
for size in ("1048576", "16777216"):
    rate = parsers[f"BM_FirmwareImageCheck/{size}"]["bytes_per_second"]
    row(f"firmware image check, {int(size) >> 20} MiB", f"{rate / 1e6:,.0f} MB/s", "", "")
row("descriptor walks per second", f"{parsers['BM_DescriptorWalk']['items_per_second']:,.0f}", "", "")
row("version comparisons per second", f"{parsers['BM_VersionCompare']['items_per_second']:,.0f}", "", "")
per_mib = {}
for size in (1, 16):
    b = next(b for name, b in whole.items() if name.startswith(f"BM_WholeUpdate/{size}/"))
    per_mib[size] = b["cpu_s_per_MiB"]
    row(f"whole update CPU, {size} MiB image (virtual clock)", f"{b['cpu_time']:.0f} ms",
        "linear in image size", f"{b['cpu_s_per_MiB'] * 1000:.1f} ms/MiB")
row("  per-MiB cost, 16 MiB over 1 MiB", f"{per_mib[16] / per_mib[1]:.2f}", "about 1", "")
row("protocol floor (waits + requests x 1 ms)", f"{floor['floor_s']:.3f} s",
    f"{int(floor['requests'])} requests", "")
row("whole update wall-clock, 1 ms latency", f"{real['wall_s']:.3f} s", "<= 1.02 x floor",
    f"{real['wall_s'] / floor['floor_s']:.4f}")
row("whole update process CPU", f"{real['cpu_s']:.3f} s", "< 1 % of wall-clock",
    f"{100 * real['cpu_s'] / real['wall_s']:.2f} %")
row("peak memory, shipped image (baseline)", f"{baseline['peak_rss_MiB']:.1f} MiB",
    f"image {int(firmware.group(1)) / 1024:.0f} KiB", "")
growth = big["peak_rss_MiB"] - baseline["peak_rss_MiB"]
row("peak memory, 16 MiB image", f"{big['peak_rss_MiB']:.1f} MiB", "<= baseline + 48 MiB",
    f"+{growth:.1f} MiB = {growth / 16:.2f} x image")
growth = returned["peak_rss_MiB"] - baseline["peak_rss_MiB"]
row("  same, blocks >= 1 MiB returned at free", f"{returned['peak_rss_MiB']:.1f} MiB", "<= baseline + 48 MiB",
    f"+{growth:.1f} MiB = {growth / 16:.2f} x image")

# Counted only by a test that passed.
ioctls = None
if os.path.exists(f"{work}/usbfs.xml"):
    report = ElementTree.parse(f"{work}/usbfs.xml")
    if not any(case.find("failure") is not None for case in report.iter("testcase")):
        for prop in report.iter("property"):
            if prop.get("name") == "IoctlsPerExtensionUnitWrite":
                ioctls = int(prop.get("value"))
if ioctls is None:
    row("ioctls per extension-unit write (libusb)", "not measured", "<= 3", "needs the test tree")
else:
    row("ioctls per extension-unit write (libusb)", str(ioctls), "<= 3", f"{ioctls / 3:.2f}")

widths = [max(len(r[i]) for r in rows + [("figure", "measured", "goal", "ratio")]) for i in range(4)]
def line(cells):
    print(" | ".join(c.ljust(w) for c, w in zip(cells, widths)).rstrip())
print()
line(("figure", "measured", "goal", "ratio"))
line(["-" * w for w in widths])
for r in rows:
    line(r)
EOF
