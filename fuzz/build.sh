# Sourced by fuzz/run: builds the fuzz targets with clang (libFuzzer) in
# build-fuzz/ (the preset "fuzz"), the libraries under ASan and UBSan.
zk_build_fuzz() {
  local root="$1"
  (cd "$root" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz)
}
