#!/usr/bin/env bash
# Measures the updater's speed and memory against its goals and prints one
# table:
#  - the benchmark programs of bench/ (host stack, parsers, whole update on the
#    virtual clock, and the protocol's floor: the same update replayed on the
#    virtual clock, its waits plus requests x latency);
#  - whole processes, `corva-fwupdate --silentupdate` on an emulated camera
#    answering each request after 1 ms, in real time: wall-clock time and
#    process CPU time against the floor, on two cameras: one whose EEPROM is
#    blank but for its fields (camera-outdated), and one a minor revision
#    behind the shipped EEPROM image (camera-minor-revision: 16 bytes
#    differ); the blank one also with its first EEPROM read failing, so that
#    every byte is written unread, as before the updater read the EEPROM
#    first;
#  - peak resident memory with the shipped image and with a 16 MiB firmware
#    image: on the emulated camera (time-scaled), whose flash lives in the
#    same process, and on the libusb and video-driver paths under umockdev,
#    where the camera lives in the test process (tests/usbfs), which also
#    counts the ioctls of one extension-unit write.
#   scripts/bench.sh [build-dir]     (default build/bench, optimised, no sanitizers)
# Takes about a quarter of an hour, most of it the 16 MiB image crossing
# umockdev's ioctl emulation piece by piece; the machine should be otherwise
# idle for steady figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/bench}
cmake -S "$root" --preset bench -B "$build" >/dev/null
cmake --build "$build" --target corva_bench_UvcRoundTrips corva_bench_Parsers corva_bench_WholeUpdate \
  corva-fwupdate corva-make-images corva_bundle corva_usbfs_tests

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bin=$build/bin
bundle=$build/share/corva-fwupdate
profiles=$bundle/Resources/profiles

for program in UvcRoundTrips Parsers WholeUpdate; do
  "$bin/corva_bench_$program" --benchmark_out="$work/$program.json" --benchmark_out_format=json
done

# A shipped camera answering every request after 1 ms, with extra faults.
at_1ms() {
  local faults=${3:-}
  [[ -n $faults ]] || faults='{}'
  python3 - "$1" "$2" "$faults" <<'EOF'
import json, sys
profile = json.load(open(sys.argv[1]))
for camera in profile["cameras"]:
    camera["latencyMs"] = 1
    camera.setdefault("faults", {}).update(json.loads(sys.argv[3]))
json.dump(profile, open(sys.argv[2], "w"))
EOF
}
at_1ms "$profiles/camera-outdated.json" "$work/blank-1ms.json"
at_1ms "$profiles/camera-outdated.json" "$work/blank-every-byte-1ms.json" '{"eepromUnreadableOnce": [0]}'
at_1ms "$profiles/camera-minor-revision.json" "$work/minor-1ms.json"
at_1ms "$profiles/three-cameras.json" "$work/three-1ms.json"

# A copy of the bundle whose firmware image is 16 MiB.
big=$work/bundle-16MiB
cp -r "$bundle" "$big"
# Tag, body, version marker, ">" and four trailing bytes: exactly 16 MiB.
trailer='VERSIONMAGIC<2.6.9999'
"$bin/corva-make-images" video "$big/Resources/VIDEO.bin" 2.6.9999 \
  --body $((16 * 1024 * 1024 - 6 - ${#trailer} - 5))
(cd "$big/Resources" && "$bin/corva-make-images" digests SHA256SUMS VIDEO.bin EEPROM.bin)

# One unattended update in a fresh camera state: wall, CPU (user + system) and
# peak resident memory of the process, as JSON in $work/<name>.run.json. More
# options follow --silentupdate.
run_update() {
  local name=$1 profile=$2 scale=$3 bundle_dir=$4
  shift 4
  mkdir -p "$work/$name"
  env CORVA_USB_BACKEND=emulated CORVA_EMULATED_CAMERA="$profile" \
    CORVA_EMULATED_STATE="$work/$name/camera.json" CORVA_TIME_SCALE="$scale" CORVA_BUNDLE_DIR="$bundle_dir" \
    CORVA_LOG_DIR="$work/$name/log" CORVA_POWER_SUPPLY_DIR="$work/no-power-supplies" \
    python3 - "$work/$name.run.json" "$bin/corva-fwupdate" --silentupdate "$@" <<'EOF'
import json, resource, subprocess, sys, time
start = time.monotonic()
status = subprocess.run(sys.argv[2:], stdout=subprocess.DEVNULL).returncode
wall = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
json.dump({"status": status, "wall_s": wall, "cpu_s": usage.ru_utime + usage.ru_stime,
           "peak_rss_MiB": usage.ru_maxrss / 1024}, open(sys.argv[1], "w"))
EOF
}
echo "Whole updates in real time (about two minutes) ..."
run_update blank "$work/blank-1ms.json" 1 "$bundle"
run_update three "$work/three-1ms.json" 1 "$bundle" --all-cameras
run_update blank-every-byte "$work/blank-every-byte-1ms.json" 1 "$bundle"
run_update minor "$work/minor-1ms.json" 1 "$bundle"
run_update baseline camera-outdated 1000 "$bundle"
run_update image-16MiB camera-outdated 1000 "$big"

echo "The libusb and video-driver paths under umockdev (about ten minutes) ..."
CORVA_USBFS_IMAGE_BYTES=$((16 * 1024 * 1024)) "$root/tests/usbfs/under-umockdev.sh" "$bin/corva_usbfs_tests" \
  --gtest_filter=UsbfsTest.KernelDriverIsDetachedAndTheInterfaceClaimedOncePerOpen:Paths/LargeImage.* \
  --gtest_output="xml:$work/usbfs.xml" >"$work/usbfs.log" 2>&1 ||
  { cat "$work/usbfs.log"; echo "the usbfs measurements failed" >&2; exit 1; }

python3 - "$work" "$bundle" <<'EOF'
import json, os, re, sys
import xml.etree.ElementTree as ElementTree
work, bundle = sys.argv[1], sys.argv[2]
MiB = 1024 * 1024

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
floors = {camera: whole[f"BM_ProtocolFloor/{camera}/iterations:1"]
          for camera in ("blank", "blank_every_byte", "minor", "minor_every_byte")}
real = {camera: run(name) for camera, name in
        (("blank", "blank"), ("blank_every_byte", "blank-every-byte"), ("minor", "minor"))}
baseline, big = run("baseline"), run("image-16MiB")
three = run("three")

# Each floor was counted on the same update replayed on the virtual clock: the
# run's log must show the same images, both tasks and as many EEPROM bytes
# written.
for camera, name in (("blank", "blank"), ("blank_every_byte", "blank-every-byte"), ("minor", "minor")):
    log = open(f"{work}/{name}/log/LogFile.log", encoding="utf-8").read()
    firmware = re.search(r"firmware image is (\d+) bytes", log)
    written = re.search(r"Writing (\d+) EEPROM bytes", log)
    if log.count("Starting task '") != 2 or not firmware or not written:
        sys.exit(f"the {name} run's log does not show a whole update of both tasks")
    if int(firmware.group(1)) != os.path.getsize(f"{bundle}/Resources/VIDEO.bin"):
        sys.exit(f"the {name} run did not send the shipped firmware image that the floor was counted with")
    if int(written.group(1)) != floors[camera]["eeprom_bytes"]:
        sys.exit(f"the {name} run wrote {written.group(1)} EEPROM bytes, its floor "
                 f"{floors[camera]['eeprom_bytes']:.0f}")
image_bytes = int(firmware.group(1))

# Counted only by tests that passed.
usbfs = ElementTree.parse(f"{work}/usbfs.xml")
if any(case.find("failure") is not None for case in usbfs.iter("testcase")):
    sys.exit(f"a usbfs measurement failed; its output is in {work}/usbfs.log")
recorded = {prop.get("name"): int(prop.get("value")) for prop in usbfs.iter("property")}

rows = []
def row(figure, value, goal="", ratio=""):
    rows.append((figure, value, goal, ratio))

writes = stack["BM_FirmwarePieceWrite"]["items_per_second"]
reads = stack["BM_FirmwareVersionRead"]["items_per_second"]
row("piece writes per second (zero latency)", f"{writes:,.0f}", ">= 1,000,000", f"{writes / 1e6:.2f}")
row("version reads per second (zero latency)", f"{reads:,.0f}", "(as lean as writes)",
    f"{reads / writes:.2f} of writes")
row("S-record parse", f"{parsers['BM_S19Parse']['bytes_per_second'] / 1e6:.1f} MB/s")
for size in ("1048576", "16777216"):
    rate = parsers[f"BM_FirmwareImageCheck/{size}"]["bytes_per_second"]
    row(f"firmware image check, {int(size) >> 20} MiB", f"{rate / 1e6:,.0f} MB/s")
row("descriptor walks per second", f"{parsers['BM_DescriptorWalk']['items_per_second']:,.0f}")
row("version comparisons per second", f"{parsers['BM_VersionCompare']['items_per_second']:,.0f}")
per_mib = {}
for size in (1, 16):
    b = next(b for name, b in whole.items() if name.startswith(f"BM_WholeUpdate/{size}/"))
    per_mib[size] = b["cpu_s_per_MiB"]
    row(f"whole update CPU, {size} MiB image (virtual clock)", f"{b['cpu_time']:.0f} ms",
        "linear in image size", f"{b['cpu_s_per_MiB'] * 1000:.1f} ms/MiB")
row("  per-MiB cost, 16 MiB over 1 MiB", f"{per_mib[16] / per_mib[1]:.2f}", "about 1")

def floor_row(figure, camera):
    f = floors[camera]
    row(figure, f"{f['floor_s']:.3f} s", f"{f['requests']:.0f} requests, {f['eeprom_bytes']:.0f} EEPROM bytes written")
    # Part of the floor, and so of the whole update: the camera's restarts
    # waited for and its versions read back.
    row("  of it, waiting for the camera's restarts and reading it back", f"{f['camera_wait_s']:.3f} s",
        "(verifying the update)", f"{100 * f['camera_wait_s'] / f['floor_s']:.1f} % of the floor")
    return f["floor_s"]

seed = floor_row("minor revision: seed's floor (every byte written)", "minor_every_byte")
new = floor_row("minor revision: new floor (differing bytes only)", "minor")
minor = real["minor"]
row("minor revision: whole update, 1 ms latency", f"{minor['wall_s']:.3f} s", "<= 1.02 x new floor",
    f"{minor['wall_s'] / new:.4f}")
row("  against the seed's floor", "", "<= 0.82 x seed's floor", f"{minor['wall_s'] / seed:.4f}")
blank_floor = floor_row("blank EEPROM: floor", "blank")
blank = real["blank"]
row("blank EEPROM: whole update, 1 ms latency", f"{blank['wall_s']:.3f} s", "<= 1.02 x floor",
    f"{blank['wall_s'] / blank_floor:.4f}")
unread = real["blank_every_byte"]
row("three cameras side by side (--all-cameras), 1 ms latency",
    f"{three['wall_s']:.3f} s (one camera: {blank['wall_s']:.3f} s)",
    "<= 1.15 x one camera", f"{three['wall_s'] / blank['wall_s']:.4f}")
row("blank EEPROM: whole update, every byte written unread", f"{unread['wall_s']:.3f} s")
row("  blank EEPROM, read first over written unread", "", "<= 1.05",
    f"{blank['wall_s'] / unread['wall_s']:.4f}")
for camera in ("minor", "blank"):
    r = real[camera]
    row(f"process CPU, {'minor revision' if camera == 'minor' else 'blank EEPROM'}", f"{r['cpu_s']:.3f} s",
        "< 1 % of wall-clock", f"{100 * r['cpu_s'] / r['wall_s']:.2f} %")

def memory_rows(path, base_MiB, big_MiB, big_bytes, goal):
    row(f"peak memory, {path}, shipped image", f"{base_MiB:.1f} MiB", f"image {image_bytes / 1024:.0f} KiB")
    growth = (big_MiB - base_MiB) * MiB / big_bytes
    row(f"peak memory, {path}, 16 MiB image", f"{big_MiB:.1f} MiB", f"<= baseline + {goal} x image",
        f"+{big_MiB - base_MiB:.1f} MiB = {growth:.2f} x image")

memory_rows("emulated camera", baseline["peak_rss_MiB"], big["peak_rss_MiB"], 16 * MiB, "2.1")
for path, backend in (("libusb", "libusb"), ("video driver", "uvcvideo")):
    memory_rows(path, recorded[f"PeakResidentKiB.{backend}.Shipped"] / 1024,
                recorded[f"PeakResidentKiB.{backend}.Large"] / 1024, recorded["ImageBytes"], "1.1")
ioctls = recorded["IoctlsPerExtensionUnitWrite"]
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
