# Sourced by scripts/test and fuzz/run: builds the fuzz targets with clang
# (libFuzzer) in build-fuzz/, the libraries under ASan and UBSan.
zk_build_fuzz() {
  local root="$1"
  CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZK_FUZZ=ON -DZK_BUILD_TESTS=OFF >/dev/null
  cmake --build "$root/build-fuzz" -j "$(nproc)" --target fuzz_targets
}
