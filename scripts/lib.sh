# Shared by the scripts: the project root, package installation and the build.
# shellcheck shell=bash
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
JOBS="$(nproc)"

# Debian packages the build, the tests and the demo need.
PACKAGES=(
    cmake ninja-build g++ clang libclang-rt-14-dev pkg-config
    qt6-base-dev qt6-webengine-dev libqt6svg6
    libusb-dev libudev-dev
    # TLS for the address lookups; the openssl program makes the tests' certificates.
    libssl-dev openssl
    libgtest-dev libgmock-dev libbenchmark-dev
    xvfb xauth gpsbabel imagemagick xdotool poppler-utils
    # xmllint: the tests read the exported GPX and KML files back as other tools would.
    libxml2-utils
    # The check that no include runs back up a layer (tests/layers).
    python3
    # The Debian package: cpack's dependency list, and the checks of its desktop file, software-centre
    # entry and manual pages.
    dpkg-dev file appstream desktop-file-utils groff-base
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    for package in "${PACKAGES[@]}" "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -qq
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# build DIR [cmake options...]
build() {
    local dir="$1"
    shift
    local launcher=()
    # A developer's compiler cache, when there is one, makes rebuilds of other trees cheap.
    command -v ccache >/dev/null && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
    cmake -S "$ROOT" -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}
