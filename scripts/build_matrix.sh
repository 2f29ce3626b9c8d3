#!/usr/bin/env bash
# Builds pixshell every way a user or a packager may: GCC and Clang, each in
# Release, RelWithDebInfo and Debug, and GCC with Debian's dpkg-buildflags;
# each with warnings as errors, its tests run, installed into a temporary
# prefix and the installed program started. Too slow for CI; run it by hand
# after a change to the build, the compiler flags or the install rules.
#   bash scripts/build_matrix.sh [WORK_FOLDER]   (default: a temporary folder)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
work="${1:-$(mktemp -d)}"
mkdir -p "$work"
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
failures=()
say() { echo "build_matrix: $*"; }

# NAME COMPILER BUILD_TYPE [CXXFLAGS LDFLAGS]
one() {
  local name=$1 cxx=$2 type=$3 cxxflags=${4:-} ldflags=${5:-}
  local dir="$work/$name" log="$work/$name.log" start=$SECONDS
  rm -rf "$dir" "$work/$name-prefix"
  # Each step only after the one before it succeeded (set -e does not hold
  # inside a condition).
  if ! (
    export CXX="$cxx" CXXFLAGS="$cxxflags" LDFLAGS="$ldflags" &&
      cmake -S "$root" -B "$dir" -DCMAKE_BUILD_TYPE="$type" -DPIXSHELL_WERROR=ON -DPIXSHELL_TESTS=ON -DPIXSHELL_BENCH=OFF &&
      cmake --build "$dir" -j"$jobs" &&
      (cd "$dir" && ctest -j"$jobs" --output-on-failure) &&
      cmake --install "$dir" --prefix "$work/$name-prefix" &&
      "$work/$name-prefix/bin/pixshell" --version
  ) >"$log" 2>&1; then
    failures+=("$name")
    say "$name: FAILED after $((SECONDS - start)) s, see $log"
    return
  fi
  # A warning that does not stop the build is still one too many.
  if grep -E 'warning:' "$log" >/dev/null; then
    failures+=("$name")
    say "$name: warnings, see $log"
    return
  fi
  say "$name: built clean, tests passed, installed and ran ($((SECONDS - start)) s)"
}

command -v clang++ >/dev/null || { say "clang++ missing: bash scripts/setup.sh --tests"; exit 1; }
for type in Release RelWithDebInfo Debug; do
  one "gcc-$type" g++ "$type"
  one "clang-$type" clang++ "$type"
done
# As a Debian package builds: no build type of CMake's, the flags from dpkg.
deb_cxx="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
one gcc-dpkg-buildflags g++ None "$deb_cxx" "$(dpkg-buildflags --get LDFLAGS)"

# What scripts/start.sh builds, and nothing more, installs.
dir="$work/start-targets"
rm -rf "$dir" "$work/start-prefix"
if (cmake -S "$root" -B "$dir" -DPIXSHELL_WERROR=ON -DPIXSHELL_TESTS=OFF -DPIXSHELL_BENCH=OFF &&
    cmake --build "$dir" -j"$jobs" --target pixshell demo &&
    cmake --install "$dir" --prefix "$work/start-prefix") >"$work/start-targets.log" 2>&1; then
  say "start-targets: the targets scripts/start.sh builds install"
else
  failures+=(start-targets)
  say "start-targets: FAILED, see $work/start-targets.log"
fi

if [ ${#failures[@]} -gt 0 ]; then
  say "failed: ${failures[*]}"
  exit 1
fi
say "every build clean"
