# Sourced by bench/run and bench/menu-screen: makes sure the packages are
# there, builds an optimised zkmenu in build-bench/ (the preset "bench": a
# Release build, or the build type in ZK_BENCH_BUILD_TYPE) and the
# benchmark's static frame writer.
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/packages.sh"
# The build's packages, what the benchmark runs beside zkmenu, and pyte, the
# terminal emulator it reads screens through.
zk_packages="$zk_packages python3 python3-pyte dialog whiptail strace"
# Debian's own Python, which python3-pyte is installed for (a python3 found
# first on PATH may be another).
zk_python=/usr/bin/python3

# The bench tree, configured by its preset; a build type in
# ZK_BENCH_BUILD_TYPE replaces the preset's Release.
zk_configure_bench() {
  (cd "$root" && cmake --preset bench ${ZK_BENCH_BUILD_TYPE:+-DCMAKE_BUILD_TYPE="$ZK_BENCH_BUILD_TYPE"})
}

zk_build_for_bench() {
  zk_ensure_packages || return 1
  local log
  if ! log="$(zk_configure_bench 2>&1 && cmake --build "$root/build-bench" --target zkmenu 2>&1)"; then
    echo "$log" >&2
    echo "bench: zkmenu does not build" >&2
    return 1
  fi
  zkmenu="$root/build-bench/src/zkmenu"
}

# The program that writes a given frame in one write (static_frame.cpp,
# bench/CMakeLists.txt), statically linked so that it starts as fast as a
# program can.
zk_build_static_frame() {
  static_frame="$root/build-bench/bench/static_frame"
  local log
  if ! log="$(zk_configure_bench 2>&1 && cmake --build "$root/build-bench" --target static_frame 2>&1)"; then
    echo "$log" >&2
    echo "bench: the static writer does not build" >&2
    return 1
  fi
}

# The DOS programs of the live link's benchmark, in build-bench/bench/dos/:
# the tests' PROMPT.EXE and FLOODEND.EXE (the tests' flood, assembled with
# its mark of the last write), both built with the tests' DOS programs.
# Only where DOSBox and nasm are there; without them the DOS step says what
# is missing.
zk_build_dos_programs() {
  dos_programs="$root/build-bench/bench/dos"
  command -v nasm >/dev/null || return 0
  mkdir -p "$dos_programs"
  if [ -d "$root/build-bench" ] &&
     cmake --build "$root/build-bench" --target zk_dos_test_programs >/dev/null 2>&1; then
    local name
    for name in PROMPT PROMPTP PROMPTD PROMPTF MODESET FLOODEND FLOODMIX REDRAW; do
      cp "$root/build-bench/tests/dosbox/programs/$name.EXE" "$dos_programs/"
    done
  fi
}
