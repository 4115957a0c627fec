#!/usr/bin/env bash
# Installs the Debian packages the build, the programs and the tests need, when missing.
#   --test    adds the test tools
#   --print   prints the package names, one per line, and installs nothing
# Further arguments name more packages (a benchmark's peers).
set -euo pipefail
print=0 test=0
while [ $# -gt 0 ]; do
    case "$1" in
        --print) print=1 ;;
        --test) test=1 ;;
        *) break ;;
    esac
    shift
done
# dpkg-dev and file serve cpack's Debian package (dpkg-shlibdeps, and the check of what each file is).
packages=(
    cmake ninja-build g++ pkg-config dpkg-dev file
    qt6-base-dev libqt6opengl6-dev qt6-svg-dev qt6-translations-l10n
    libgl-dev libegl-dev libgl1-mesa-dri libglx-mesa0 libegl-mesa0
    fonts-dejavu-core libpng-dev libdeflate-dev libjpeg-dev zlib1g-dev libstb-dev libsquish-dev nlohmann-json3-dev
)
if [ $test -eq 1 ]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev xvfb xauth xdotool clang libclang-rt-14-dev)
fi
packages+=("$@")
if [ $print -eq 1 ]; then
    printf '%s\n' "${packages[@]}"
    exit 0
fi
missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
