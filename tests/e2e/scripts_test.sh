#!/usr/bin/env bash
# The set-up scripts' decisions, case by case, without building anything:
# who installs the packages and how, who builds and plays, what a build
# folder left by root does, and which program run-game.sh starts. Each case
# runs a copy of scripts/ in a clone of its own, whose path has a space, with
# PATH holding only the real tools the scripts use and stand-ins for
# dpkg-query, apt-get, sudo, su, cmake, ctest and glxinfo, which write what
# they were asked, and as whom, to a log. The game programs that the
# stand-in build leaves do the same. A case has a terminal only where sudo
# is to ask for a password on it.
#
#   bash tests/e2e/scripts_test.sh [build folder (unused)] [root]
#
# Without "root" it runs the cases that any user can run: run as root (as
# CI does) it plays the ordinary user as uid 65534 (nobody), otherwise the
# user is oneself. With "root" it runs the cases that need root (files left
# by root, "started through sudo" as root with SUDO_USER=nobody); run as
# anyone else, it skips them and exits with 77, which CTest reports as
# skipped.
set -uo pipefail

SKIPPED=77
CASES=${2:-anyone}
case "$CASES" in
  anyone | root) ;;
  *) echo "usage: scripts_test.sh [build folder] [root]" >&2 && exit 2 ;;
esac

SRC=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

if [ "$(id -u)" -eq 0 ]; then
  AS_ROOT=1 USER_UID=65534 USER_NAME=$(getent passwd 65534 | cut -d: -f1)
  # Under /tmp, which the other user can reach whatever TMPDIR says.
  WORK=$(mktemp -d /tmp/cf-scripts-test.XXXXXX)
else
  AS_ROOT=0 USER_UID=$(id -u) USER_NAME=$(id -un)
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/cf-scripts-test.XXXXXX")
fi
trap 'rm -rf "$WORK"' EXIT
chmod 755 "$WORK"

REAL_TOOLS=(bash sh env cat sed grep cut dirname find stat id getent setpriv chown mkdir rm head
  timeout nproc touch chmod true perl tee basename)
MISSING="xdotool mesa-utils"
INSTALL_CMD="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $MISSING"
GPU_NAME="AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)"
NVIDIA_NAME="NVIDIA GeForce GTX 1650/PCIe/SSE2"

# The stand-ins. Each logs "<name> uid=<uid> <arguments>".
make_bin() {
  local bin=$1 t
  mkdir -p "$bin"
  for t in "${REAL_TOOLS[@]}"; do ln -s "$(type -P "$t")" "$bin/$t"; done
  cat >"$bin/dpkg-query" <<'EOF'
#!/bin/sh
# Every package asked about is installed, except those in the state file.
shift 2 # -W -f=FORMAT
printf '%s\n' "$@" | grep -vxF -f "$FAKE_STATE" | sed 's/$/ install ok installed/'
exit 0
EOF
  cat >"$bin/apt-get" <<'EOF'
#!/bin/sh
echo "apt-get uid=$(id -u) $*" >>"$FAKE_LOG"
[ "$1" = install ] && : >"$FAKE_STATE"
exit 0
EOF
  # FAKE_SUDO: empty, it needs no password (as with NOPASSWD, or one given
  # a moment ago); "asks", it asks on the terminal and is given the right
  # one; "refuses", the wrong one.
  cat >"$bin/sudo" <<'EOF'
#!/bin/sh
echo "sudo uid=$(id -u) $*" >>"$FAKE_LOG"
if [ -n "${FAKE_SUDO:-}" ]; then
  [ "$1" != -n ] || { echo "sudo: a password is required" >&2; exit 1; }
  (true </dev/tty) 2>/dev/null || {
    echo "sudo: a terminal is required to read the password; either use the -S option to read from standard input or configure an askpass helper" >&2
    exit 1
  }
  [ "$FAKE_SUDO" != refuses ] || { echo "sudo: 3 incorrect password attempts" >&2; exit 1; }
fi
[ "$1" != -n ] || shift
exec "$@"
EOF
  cat >"$bin/su" <<'EOF'
#!/bin/sh
echo "su uid=$(id -u) $*" >>"$FAKE_LOG"
[ "$1" = -c ] && exec sh -c "$2"
EOF
  cat >"$bin/cmake" <<'EOF'
#!/bin/sh
if [ "$1" = --build ]; then
  echo "cmake --build $2 uid=$(id -u)" >>"$FAKE_LOG"
  [ -z "${FAKE_BUILD_EXIT:-}" ] || exit "$FAKE_BUILD_EXIT"
  mkdir -p "$2/game" && echo 0 >"$2/game/scores.txt"
  if [ "$2" = build/bench ]; then
    # Benchmarks that end every way a benchmark can fail.
    mkdir -p "$2/tests"
    printf '#!/bin/sh\nexit 255\n' >"$2/tests/bench_exit255"
    printf '#!/bin/sh\nexit 130\n' >"$2/tests/bench_exit130"
    printf '#!/bin/sh\nkill -KILL $$\n' >"$2/tests/bench_killed"
    chmod 755 "$2"/tests/bench_*
  fi
  for p in cargo_flight_gl cargo_flight_d3d7; do
    printf '#!/bin/sh\necho "play %s uid=$(id -u) HOME=$HOME XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:--} DISPLAY=${DISPLAY:--}" >>"$FAKE_LOG"\n' "$p" >"$2/game/$p"
    chmod 755 "$2/game/$p"
  done
else
  echo "cmake configure uid=$(id -u) $*" >>"$FAKE_LOG"
fi
EOF
  cat >"$bin/ctest" <<'EOF'
#!/bin/sh
echo "ctest uid=$(id -u) in $(pwd)" >>"$FAKE_LOG"
EOF
  cat >"$bin/glxinfo" <<'EOF'
#!/bin/sh
[ -n "${FAKE_RENDERER:-}" ] || { echo "Error: unable to open display" >&2; exit 1; }
printf 'name of display: :0\nOpenGL vendor string: Someone\nOpenGL renderer string: %s\nOpenGL version string: 4.6\n' "$FAKE_RENDERER"
EOF
  chmod 755 "$bin"/{dpkg-query,apt-get,sudo,su,cmake,ctest,glxinfo}
}

FAILURES=0
SKIPS=0
fail() {
  echo "FAIL [$CASE]: $*"
  FAILURES=$((FAILURES + 1))
}

# run_case NAME WHO MISSING SUDO GPU SETUP EXPECTED_EXIT EXPECTATIONS COMMAND...
#   WHO       root | user | sudo (root, started through sudo by the user)
#   MISSING   yes: two packages are missing; no: none
#   SUDO      yes (needs no password) | no | asks (for a password, on a terminal)
#             | refuses (asks, but the password is wrong) | no-terminal (needs a
#             password, and the case has no terminal)
#   GPU       none | gpu:<renderer> | gpu (a device node, but glxinfo fails) | none:<renderer>
#   SETUP     - | rootbuild (build/release left by root) | rootbuildtop (build/ left by root)
#             | rootclone (the clone itself is root's)
#   EXPECTATIONS  checks separated by " ; ", in order:
#     out:TEXT  a line of the output contains TEXT;  !out:TEXT  none does
#     log:TEXT  a line of the stand-ins' log contains TEXT;  !log:TEXT  none does
#     own:PATH=UID  PATH in the clone belongs to UID at that point
#     run:TEXT  the first output line that begins with TEXT (after spaces) is
#               a command; run it as root from another folder, and it succeeds
#   @U@ and @N@ stand for the user's uid and name.
run_case() {
  CASE=$1
  local who=$2 missing=$3 sudo=$4 gpu=$5 setup=$6 want=$7 checks=$8
  shift 8
  local needs=anyone
  [ "$who" = user ] && [ "$setup" = - ] || needs=root
  [ "$needs" = "$CASES" ] || return
  if [ "$AS_ROOT" = 0 ] && [ "$needs" = root ]; then
    echo "skip [$CASE]: needs root"
    SKIPS=$((SKIPS + 1))
    return
  fi
  local dir="$WORK/$CASE" owner
  local bin="$WORK/bin" repo="$dir/my clone" log="$dir/log" state="$dir/state"
  [ "$sudo" = no ] && bin="$WORK/bin-without-sudo"
  mkdir -p "$dir/dev" "$dir/home" "$repo/scripts"
  cp "$SRC"/scripts/*.sh "$repo/scripts/"
  : >"$log"
  if [ "$missing" = yes ]; then tr ' ' '\n' <<<"$MISSING" >"$state"; else : >"$state"; fi
  case "$setup" in
    rootbuild) mkdir -p "$repo/build/release/game" && echo 0 >"$repo/build/release/game/scores.txt" ;;
    rootbuildtop) mkdir -p "$repo/build" ;;
  esac
  owner=0
  [ "$who" = root ] || [ "$setup" = rootclone ] || owner=$USER_UID
  [ "$AS_ROOT" = 0 ] || chown -R "$owner:$owner" "$dir/home" "$repo" "$repo/scripts"/*
  [ "$AS_ROOT" = 0 ] || [ "$who" = root ] || chown "$USER_UID:$USER_UID" "$dir/home"
  [ ! -e "$repo/build" ] || [ "$AS_ROOT" = 0 ] || chown -R 0:0 "$repo/build"
  chmod -R a+rwX "$dir/home" && chmod 666 "$log" "$state" && chmod 755 "$dir"

  local nodes="$dir/dev/none*" renderer=""
  case "$gpu" in
    gpu*) touch "$dir/dev/renderD128" && nodes="$dir/dev/renderD*" ;;
  esac
  [[ "$gpu" == *:* ]] && renderer=${gpu#*:}
  local envs=(PATH="$bin" HOME="$dir/home" CI=true DISPLAY=:7 CF_GPU_NODES="$nodes"
    FAKE_LOG="$log" FAKE_STATE="$state" FAKE_RENDERER="$renderer")
  case "$sudo" in
    asks | refuses) envs+=(FAKE_SUDO="$sudo") ;;
    no-terminal) envs+=(FAKE_SUDO=asks) ;;
  esac
  [[ "$CASE" == *build-fails* ]] && envs+=(FAKE_BUILD_EXIT=7)
  local run=(env -i "${envs[@]}")
  case "$who" in
    user) [ "$AS_ROOT" = 1 ] && run=(setpriv --reuid="$USER_UID" --regid="$USER_UID" --clear-groups "${run[@]}") ;;
    sudo) run+=(SUDO_USER="$USER_NAME" SUDO_UID="$USER_UID" XDG_RUNTIME_DIR=/run/user/0) ;;
  esac
  run+=(bash "$repo/scripts/$1" "${@:2}")
  # A terminal of its own (a pseudo-terminal, whose line ends come back as
  # CR LF), or none at all, whatever this test was started from.
  case "$sudo" in
    asks | refuses) run=(script -qec "$(printf '%q ' "${run[@]}")" /dev/null) ;;
    *) run=(setsid -w "${run[@]}") ;;
  esac
  local out rc
  out=$(cd "$dir" && "${run[@]}" </dev/null 2>&1)
  rc=$?
  out=${out//$'\r'/}

  [ "$rc" = "$want" ] || fail "exit code $rc, expected $want"
  local check text path uid line
  IFS=';' read -r -a list <<<"$checks"
  for check in "${list[@]}"; do
    check=$(sed 's/^ *//; s/ *$//' <<<"$check")
    text=${check#*:}
    text=${text//@U@/$USER_UID}
    text=${text//@N@/$USER_NAME}
    case "$check" in
      out:*) grep -qF -- "$text" <<<"$out" || fail "no output line with: $text" ;;
      '!out:'*) ! grep -qF -- "$text" <<<"$out" || fail "an output line has: $text" ;;
      log:*) grep -qF -- "$text" "$log" || fail "nothing in the log with: $text" ;;
      '!log:'*) ! grep -qF -- "$text" "$log" || fail "the log has: $text" ;;
      own:*)
        path=${text%=*} uid=${text##*=}
        [ "$(stat -c %u "$repo/$path" 2>/dev/null)" = "$uid" ] || fail "$path belongs to uid $(stat -c %u "$repo/$path" 2>&1), not $uid"
        ;;
      run:*)
        line=$(awk -v p="$text" '{ sub(/^ +/, "") } index($0, p) == 1 { print; exit }' <<<"$out")
        if [ -z "$line" ]; then
          fail "no output line begins with: $text"
        elif ! (cd / && env -i PATH="$WORK/bin" FAKE_LOG="$log" FAKE_STATE="$state" bash -c "$line" >/dev/null 2>&1); then
          fail "the printed command fails: $line"
        fi
        ;;
      *) fail "bad check: $check" ;;
    esac
  done
  if [ "$FAILURES" -gt "${SEEN_FAILURES:-0}" ]; then
    echo "--- output of [$CASE]:"; echo "$out"; echo "--- log:"; cat "$log"; echo "---"
  else
    echo "ok [$CASE]"
  fi
  SEEN_FAILURES=$FAILURES
}

make_bin "$WORK/bin"
cp -a "$WORK/bin" "$WORK/bin-without-sudo" && rm "$WORK/bin-without-sudo/sudo"

# CI: root, no sudo anywhere, no terminal, everything installed. Nothing
# changes user and nothing asks for anything.
run_case ci-as-root root no no none - 0 \
  "log:cmake --build build/test uid=0 ; log:ctest uid=0 ; !log:sudo ; !log:apt-get ; !out:sudo" \
  run-tests.sh
run_case root-installs-itself root yes yes none - 0 \
  "out:Installing the missing packages: $MISSING ; log:apt-get uid=0 install -y --no-install-recommends $MISSING ; !log:sudo ; log:ctest uid=0" \
  run-tests.sh
# An ordinary user: only the packages go through sudo, after one line.
run_case user-installs-through-sudo user yes yes none - 0 \
  "out:Installing the missing packages with sudo: $MISSING ; log:sudo uid=@U@ sh -c $INSTALL_CMD ; log:cmake --build build/release uid=@U@ ; log:play cargo_flight_d3d7 uid=@U@" \
  run-game.sh
run_case user-sudo-asks user yes asks none - 0 \
  "out:Installing the missing packages with sudo, which asks for your password: $MISSING ; log:sudo uid=@U@ sh -c $INSTALL_CMD ; log:cmake --build build/release uid=@U@" \
  run-game.sh
run_case user-needs-nothing user no yes none - 0 \
  "!log:sudo ; !out:Installing ; log:cmake --build build/test uid=@U@ ; log:ctest uid=@U@" \
  run-tests.sh
run_case user-without-sudo user yes no none - 1 \
  "out:These packages are missing: $MISSING ; out:  su -c '$INSTALL_CMD' ; !log:cmake ; !log:apt-get uid ; run:su -c ; log:apt-get uid" \
  run-game.sh
# Where sudo cannot ask for the password, or was refused, the command that
# installs the packages is printed all the same.
run_case user-sudo-refused user yes refuses none - 1 \
  "out:sudo: 3 incorrect password attempts ; out:The install through sudo failed. ; out:These packages are missing: $MISSING ; out:  sudo sh -c '$INSTALL_CMD' ; !log:apt-get uid ; !log:cmake" \
  run-benchmarks.sh
run_case user-sudo-without-terminal user yes no-terminal none - 1 \
  "out:These packages are missing: $MISSING ; out:no terminal here ; out:  sudo sh -c '$INSTALL_CMD' ; !out:which asks ; !out:a terminal is required ; !log:apt-get uid ; !log:cmake ; run:sudo sh -c ; log:apt-get uid" \
  run-game.sh
# Started through sudo: packages as root, then everything as the user, with
# root's runtime folder not passed on.
run_case sudo-started sudo yes no none - 0 \
  "out:Installing the missing packages: $MISSING ; log:apt-get uid=0 install ; out:Started through sudo: going on as @N@ ; log:cmake --build build/release uid=@U@ ; log:play cargo_flight_d3d7 uid=@U@ ; !log:XDG_RUNTIME_DIR=/run/user/0 ; own:build/release/game/scores.txt=@U@" \
  run-game.sh d3d7
run_case sudo-started-tests sudo no no none - 0 \
  "out:Started through sudo: going on as @N@ ; log:ctest uid=@U@ ; !log:uid=0" \
  run-tests.sh
run_case sudo-started-bench-build-fails sudo no no none - 7 \
  "out:Started through sudo: going on as @N@ ; log:cmake --build build/bench uid=@U@" \
  run-benchmarks.sh
# Each failed benchmark as it ended: an exit code above 128 is no signal.
run_case bench-failures-told user no yes none - 1 \
  "out:FAILED  bench_exit255: exit 255 ; out:FAILED  bench_exit130: exit 130 ; out:FAILED  bench_killed: killed by signal 9 (SIGKILL) ; !out:invalid signal" \
  run-benchmarks.sh
# A build folder left by an earlier run as root, or a clone that is not the
# user's: the printed command gives it back, wherever it is typed, and
# nothing advises removing it.
run_case sudo-started-gives-build-back sudo no no none rootbuild 0 \
  "out:giving them to @N@ ; own:build/release/game/scores.txt=@U@ ; log:play cargo_flight_d3d7 uid=@U@" \
  run-game.sh
run_case user-meets-root-build user no yes none rootbuild 1 \
  "out:build/release belongs to root and @N@ cannot write it ; out:sudo chown -R @N@: ; out:run the script once through sudo ; !out:remove ; !log:cmake ; own:build/release/game/scores.txt=0 ; run:sudo chown ; own:build/release/game/scores.txt=@U@" \
  run-game.sh
run_case user-meets-root-build-top user no yes none rootbuildtop 1 \
  "out:build belongs to root and @N@ cannot write it ; out:sudo chown -R @N@: ; !out:remove ; !log:cmake ; run:sudo chown ; own:build=@U@" \
  run-tests.sh
run_case user-without-sudo-meets-root-build user no no none rootbuild 1 \
  "out:build/release belongs to root and @N@ cannot write it ; out:su -c ; !out:sudo chown ; !out:through sudo ; !out:remove ; !log:cmake ; run:su -c ; own:build/release/game/scores.txt=@U@" \
  run-game.sh
run_case user-in-root-clone user no yes none rootclone 1 \
  "out:belongs to root, not to @N@ ; out:sudo chown -R @N@: ; out:clone the game afresh as @N@ ; !out:remove ; !out:through sudo ; !log:cmake ; run:sudo chown ; own:.=@U@ ; own:scripts/lib.sh=@U@" \
  run-tests.sh
run_case user-without-sudo-in-root-clone user no no none rootclone 1 \
  "out:belongs to root, not to @N@ ; out:su -c ; out:clone the game afresh as @N@ ; !out:sudo chown ; !out:remove ; !log:cmake ; run:su -c ; own:.=@U@ ; own:scripts/run-game.sh=@U@" \
  run-game.sh
# Which program: OpenGL only where a GPU draws it.
run_case gpu-opengl user no yes "gpu:$GPU_NAME" - 0 \
  "out:Starting cargo_flight_gl: OpenGL runs on the GPU ($GPU_NAME). ; log:play cargo_flight_gl uid=@U@" \
  run-game.sh
run_case gpu-llvmpipe user no yes "gpu:llvmpipe (LLVM 15.0.6, 256 bits)" - 0 \
  "out:Starting cargo_flight_d3d7: OpenGL here is a software one (llvmpipe (LLVM 15.0.6, 256 bits)), so the software renderer ; log:play cargo_flight_d3d7" \
  run-game.sh
run_case gpu-software-rasterizer user no yes "gpu:Mesa DRI Intel(R) Software Rasterizer" - 0 \
  "out:Starting cargo_flight_d3d7: OpenGL here is a software one ; log:play cargo_flight_d3d7" \
  run-game.sh
run_case gpu-glxinfo-fails user no yes gpu - 0 \
  "out:Starting cargo_flight_d3d7: a GPU device is here ; out:glxinfo -B named no OpenGL renderer ; log:play cargo_flight_d3d7" \
  run-game.sh
run_case no-gpu-device user no yes "none:$NVIDIA_NAME" - 0 \
  "out:Starting cargo_flight_d3d7: no GPU device here ; log:play cargo_flight_d3d7 ; !log:cargo_flight_gl" \
  run-game.sh
run_case gl-asked user no yes none - 0 \
  "out:Starting cargo_flight_gl: OpenGL, as asked. ; log:play cargo_flight_gl" \
  run-game.sh gl
run_case d3d7-asked user no yes "gpu:$GPU_NAME" - 0 \
  "out:Starting cargo_flight_d3d7: the software renderer, as asked. ; log:play cargo_flight_d3d7" \
  run-game.sh d3d7
run_case usage-unknown user no yes none - 2 \
  "out:usage: scripts/run-game.sh [gl|d3d7] ; !log:cmake" \
  run-game.sh opengl
run_case usage-two-arguments user no yes none - 2 \
  "out:usage: scripts/run-game.sh [gl|d3d7] ; !log:cmake" \
  run-game.sh gl d3d7

if [ "$FAILURES" -gt 0 ]; then
  echo "$FAILURES check(s) failed"
  exit 1
elif [ "$SKIPS" -gt 0 ]; then
  echo "skipped: these cases need root"
  exit "$SKIPPED"
fi
echo "all cases passed"
