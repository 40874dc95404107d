# Sourced by bench/run and bench/menu-screen: makes sure the packages are
# there and builds an optimised zkmenu in build-bench/ (a Release build, or
# the build type in ZK_BENCH_BUILD_TYPE).
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/packages.sh"
# The build's packages, and what the benchmark runs beside zkmenu.
zk_packages="$zk_packages python3 dialog whiptail"

zk_build_for_bench() {
  zk_ensure_packages || return 1
  local log
  if ! log="$(cmake -S "$root" -B "$root/build-bench" -G Ninja \
                -DCMAKE_BUILD_TYPE="${ZK_BENCH_BUILD_TYPE:-Release}" 2>&1 &&
              cmake --build "$root/build-bench" --target zkmenu 2>&1)"; then
    echo "$log" >&2
    echo "bench: zkmenu does not build" >&2
    return 1
  fi
  zkmenu="$root/build-bench/src/zkmenu"
}
