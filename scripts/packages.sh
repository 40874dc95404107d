# Sourced by the scripts: makes sure the Debian packages the build needs are
# there, installing the missing ones when run as root.

# clang-14 and libclang-rt-14-dev: libFuzzer, for the fuzz targets in fuzz/;
# nasm builds our DOS start program, and dosbox runs the game's DOS programs;
# ncurses-term has the terminfo entries Debian's ncurses-base lacks;
# locales has the sources the tests make an 8-bit locale from (localedef),
# which few systems have generated; the package tests make the Debian
# package with cpack, whose Debian generator runs file on what it packs (to
# find programs linked to shared libraries), and check it with lintian;
# libchafa-dev draws a graphics program's picture in character cells (and
# sixel of many colours), its header needs libglib2.0-dev, which it does
# not pull in; zlib1g-dev compresses the picture's kitty images.
# zkpicture links xcb with its MIT-SHM, DAMAGE and XTEST extensions
# (libxcb*-dev); the tests run DOS graphics on the private X server
# (xvfb), and bench/ measures the picture in xterm and tmux.
zk_packages="cmake ninja-build g++ pkg-config libncurses-dev ncurses-term libgtest-dev libvterm-dev groff-base man-db clang-14 libclang-rt-14-dev nasm dosbox file lintian locales libchafa-dev libglib2.0-dev zlib1g-dev libxcb1-dev libxcb-shm0-dev libxcb-damage0-dev libxcb-xtest0-dev xvfb xterm tmux"

zk_ensure_packages() {
  local missing=""
  for package in $zk_packages; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing="$missing $package"
    fi
  done
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing the missing packages:$missing"
    DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
      DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null ||
      { echo "apt-get could not install:$missing" >&2; return 1; }
  else
    echo "Some packages the build needs are missing. Install them with:" >&2
    echo "  sudo apt-get install -y$missing" >&2
    return 1
  fi
}
