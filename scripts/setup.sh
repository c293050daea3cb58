# Sourced by ./play and ./run-tests: installs the Debian packages that are
# missing, then configures and builds into build/.

need_packages() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null; then
      sudo=(sudo)
    else
      echo "error: missing packages (${missing[*]}) and neither root nor sudo to install them." >&2
      echo "Install them with your package manager, then run this again." >&2
      exit 1
    fi
  fi
  if ! command -v apt-get >/dev/null; then
    echo "error: missing packages (${missing[*]}) and no apt-get to install them." >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  # Another install under way (a second checkout's run, the desktop's
  # updates) is waited for, not taken for a failure. The package lists'
  # lock, which apt-get update takes, is one DPkg::Lock::Timeout does not
  # wait for: the update is tried again while another holds it.
  local lock=(-o DPkg::Lock::Timeout=600) output waited=0
  until output=$("${sudo[@]}" apt-get "${lock[@]}" update -qq 2>&1); do
    if [[ $output != *"Could not get lock"* ]] || [ $waited -ge 600 ]; then
      echo "$output" >&2
      echo "error: apt-get could not update its package lists." >&2
      exit 1
    fi
    [ $waited -eq 0 ] && echo "Waiting for another apt-get to finish its update"
    sleep 2
    waited=$((waited + 2))
  done
  "${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}" >/dev/null || {
    echo "error: could not install ${missing[*]} with apt-get." >&2
    exit 1
  }
}

# build_in FOLDER [CMAKE OPTIONS...]: configures FOLDER beside the source,
# through $CONFIGURE where it is set (emcmake), and builds it.
build_in() {
  local folder=$1
  shift
  ${CONFIGURE:-} cmake -S "$ROOT" -B "$ROOT/$folder" "$@" >/dev/null &&
    cmake --build "$ROOT/$folder" -j"$(nproc)" || {
    echo "error: the build in $folder failed (see the messages above)." >&2
    exit 1
  }
}

# The game in build/; WITH_TESTS=OFF leaves out the tests and benchmarks,
# and with them GoogleTest and Google Benchmark.
build_game() {
  build_in build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING="${WITH_TESTS:-ON}"
}

# The page for the browser, in build-web/web/: the game through Debian's
# emscripten, its build tools natively in build-web/native/.
build_web() {
  # Debian's emscripten finds its node modules there.
  export NODE_PATH="${NODE_PATH:-/usr/share/nodejs}"
  CONFIGURE=emcmake build_in build-web -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING="${WITH_TESTS:-ON}"
}

# build_checked FOLDER [CMAKE OPTIONS...]: the tests' second and third
# builds, beside build/: the suite under the address and undefined-behaviour
# sanitizers, and the fuzz targets with clang.
build_checked() {
  local folder=$1
  shift
  build_in "$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
}
SANITIZE_FLAGS="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Debian's clang 16: clang 14 lacks the built-in behind std::source_location.
FUZZ_CXX=clang++-16

# What playing needs; the tests and benchmarks need the rest.
GAME_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libpng-dev)
TEST_PACKAGES=(libgtest-dev libbenchmark-dev xvfb xauth xdotool imagemagick libx11-dev x11-utils
  strace dpkg-dev appstream desktop-file-utils python3-numpy openbox weston x11-xkb-utils lintian
  e2fsprogs)
# The fuzz targets' clang, and valgrind for the headless runs.
TEST_PACKAGES+=(valgrind clang-16 libclang-rt-16-dev)
# Keys pressed through XTest, their pictures seen through XDamage.
TEST_PACKAGES+=(libxtst-dev libxdamage-dev)
# The page's tests drive Debian's chromium, firefox-esr and WebKitGTK (its
# WebKitWebDriver, in a virtual X server), through the drivers npm brings
# into the build (WebKitGTK draws with Mesa); their sound goes to a
# PipeWire of the test's own (the window's, below), recorded through its
# PulseAudio server.
BROWSER_PACKAGES=(chromium firefox-esr webkit2gtk-driver libgl1-mesa-dri)
# The window's sound through a PipeWire of the test's own, restarted under
# it: the server, its session manager and PulseAudio server, its tools
# (pactl too), and the session bus the session manager needs.
TEST_PACKAGES+=(pipewire pipewire-bin wireplumber pipewire-pulse pulseaudio-utils dbus-daemon)
# The page for the browser: its compiler, the native tools' needs, and the
# Python that serves it.
WEB_PACKAGES=(emscripten cmake make g++ libpng-dev python3)
# The Windows build (scripts/windows.sh): the cross compilers, the native
# tools' needs, apt-get source's dpkg-dev, GoogleTest's source for the
# tests, NSIS for the installer, and wine64 on a virtual X server to run it.
WINDOWS_PACKAGES=(cmake make g++ libpng-dev dpkg-dev g++-mingw-w64-x86-64-posix nsis wine64
  libgtest-dev xvfb xauth xdotool x11-utils imagemagick unzip)
# ./run-benchmarks runs DOSBox beside the game, on a DOS program of ours;
# plays the sound
# through a PipeWire server of its own (which wants a session bus); and
# runs the page in the three browsers, WebKitGTK through its MiniBrowser,
# with DOSBox in WebAssembly beside it (js-dos, which npm brings into the
# build).
BENCH_PACKAGES=(dosbox nasm pipewire wireplumber pipewire-pulse
  pulseaudio-utils dbus-daemon curl libwebkit2gtk-4.1-0 nodejs)
# Debian's nodejs comes without npm; a Node.js that brings its own keeps it.
command -v npm >/dev/null || BENCH_PACKAGES+=(npm)
