# shellcheck shell=bash disable=SC2034  # CF_PROGRAM and CF_WHY are read by the scripts
# The decisions shared by the set-up scripts, sourced by them: which
# packages are missing and how to get them, who builds and plays, whether
# the build folder can be written, and which program suits this machine.
# Each is a function of what it finds on the machine (commands on PATH, the
# user ids, device nodes), so tests/e2e/scripts_test.sh can try every case
# with stand-in commands, without building anything.

# The device nodes through which a GPU shows itself; the software program's
# present path looks for the same ones. A test may point this elsewhere.
CF_GPU_NODES=${CF_GPU_NODES:-"/dev/dri/renderD* /dev/dri/card* /dev/nvidia[0-9]*"}

# The OpenGL renderer names that mean "drawn by the CPU" (Mesa's and the
# like), as the programs themselves tell them.
CF_SOFTWARE_GL=(llvmpipe softpipe swrast "Software Rasterizer" SWR lavapipe)

cf_is_root() { [ "$(id -u)" -eq 0 ]; }

# cf_missing_packages PACKAGE...: prints, on one line, those not installed.
cf_missing_packages() {
  local -A installed=()
  local p status missing=()
  while read -r p status; do
    [ "$status" = "install ok installed" ] && installed[$p]=1
  done < <(dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>/dev/null)
  for p in "$@"; do
    [ -n "${installed[$p]:-}" ] || missing+=("$p")
  done
  echo "${missing[*]}"
}

# cf_quote WORD: WORD as the shell reads it back, quoted only where needed
# (a clone path with spaces), for the commands these scripts print.
cf_quote() {
  if [[ "$1" =~ ^[A-Za-z0-9_./:@%+=,-]+$ ]]; then
    printf '%s' "$1"
  else
    printf "'%s'" "${1//\'/\'\\\'\'}"
  fi
}

# cf_root_command WORD...: the line that runs the command as root here, for
# the user to type: through sudo where there is one, otherwise through su,
# whose -c takes one line of shell ("sh -c LINE" is passed on as LINE). A
# line that holds quoted words goes in double quotes where that is safe, as
# it reads better than quotes within quotes.
cf_root_command() {
  local w line=""
  if command -v sudo >/dev/null; then
    for w in "$@"; do line+=" $(cf_quote "$w")"; done
    echo "sudo$line"
    return
  fi
  if [ $# -eq 3 ] && [ "$1" = sh ] && [ "$2" = -c ]; then
    line=$3
  else
    for w in "$@"; do line+="${line:+ }$(cf_quote "$w")"; done
  fi
  if [[ "$line" == *"'"* && "$line" != *[\$\`\\\"!]* ]]; then
    echo "su -c \"$line\""
  else
    echo "su -c $(cf_quote "$line")"
  fi
}

# cf_has_terminal: true when this process has a terminal on which sudo can
# ask for a password.
cf_has_terminal() {
  { true </dev/tty; } 2>/dev/null
}

# cf_install_packages PACKAGE...: installs the missing ones. Only this step
# ever needs root: as root it runs apt-get itself; otherwise it says so in
# one line and asks through sudo. Where that cannot work (no sudo, or a sudo
# that needs a password and no terminal to ask it on), or did not, it names
# the packages and the command that installs them as root, and fails.
cf_install_packages() {
  local missing
  missing=$(cf_missing_packages "$@")
  [ -n "$missing" ] || return 0
  local install="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends $missing"
  if cf_is_root; then
    echo "Installing the missing packages: $missing"
    sh -c "$install"
    return
  fi
  local why="There is no sudo here."
  if command -v sudo >/dev/null; then
    if sudo -n true 2>/dev/null; then
      echo "Installing the missing packages with sudo: $missing"
      sudo sh -c "$install" && return 0
      why="The install through sudo failed."
    elif cf_has_terminal; then
      echo "Installing the missing packages with sudo, which asks for your password: $missing"
      sudo sh -c "$install" && return 0
      why="The install through sudo failed."
    else
      why="sudo needs your password, and there is no terminal here on which it could ask for it."
    fi
  fi
  echo "These packages are missing: $missing" >&2
  echo "$why Install them as root with this command, then run this script again:" >&2
  echo "  $(cf_root_command sh -c "$install")" >&2
  return 1
}

# cf_passwd_field USER N: the Nth field of the user's passwd entry.
cf_passwd_field() {
  getent passwd "$1" | cut -d: -f"$2"
}

# cf_as_invoking_user FOLDER COMMAND...: started through sudo, runs COMMAND
# (the calling script, again) as the user who typed sudo, so that the build,
# the game folder and its scores.txt are theirs and the game reaches their
# display and sound; the packages are in by then. Returns when there is
# nothing to do: not root, or root without sudo (as CI runs).
cf_as_invoking_user() {
  local folder=$1
  shift
  cf_is_root && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ] || return 0
  local uid gid home
  uid=$(cf_passwd_field "$SUDO_USER" 3)
  gid=$(cf_passwd_field "$SUDO_USER" 4)
  home=$(cf_passwd_field "$SUDO_USER" 6)
  if [ -z "$uid" ] || [ -z "$gid" ]; then
    echo "Started through sudo by $SUDO_USER, who has no entry in the user database: run this script as yourself." >&2
    return 1
  fi
  echo "Started through sudo: going on as $SUDO_USER, so that $folder is theirs."
  # An earlier run as root left the build folder root's; give it back, but
  # only inside a clone that is the user's own.
  if [ -e build ] && [ "$(stat -c %u .)" = "$uid" ] && [ -n "$(find build ! -user "$uid" -print -quit)" ]; then
    echo "build/ holds files of another user (an earlier run as root): giving them to $SUDO_USER."
    chown -R "$uid:$gid" build
  fi
  # sudo keeps DISPLAY and XAUTHORITY; the Wayland and sound sockets live in
  # the user's runtime folder, which sudo forgets.
  if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ "$(stat -c %u "$XDG_RUNTIME_DIR" 2>/dev/null)" != "$uid" ]; then
    if [ -d "/run/user/$uid" ]; then
      export XDG_RUNTIME_DIR="/run/user/$uid"
    else
      unset XDG_RUNTIME_DIR
    fi
  fi
  export HOME="$home" USER="$SUDO_USER" LOGNAME="$SUDO_USER"
  exec setpriv --reuid="$uid" --regid="$gid" --init-groups -- "$@"
}

# cf_check_build_folder FOLDER: fails, saying what to do, when the user
# cannot write the build folder, e.g. one an earlier run as root left, or a
# clone that is not theirs: the build would stop half-way, or the game would
# lose the first score. The advice only ever hands files back: a build folder
# holds the player's high scores, and a clone may hold their work.
cf_check_build_folder() {
  local folder=$1 blocked=""
  cf_is_root && return 0
  local top=$folder
  while [ ! -e "$top" ] && [ "$top" != . ]; do top=$(dirname "$top"); done
  if [ "$top" = "$folder" ]; then
    blocked=$(find "$folder" ! -type l ! -writable -print -quit 2>/dev/null) || true
  elif [ ! -w "$top" ]; then
    blocked=$top
  fi
  [ -n "$blocked" ] || return 0
  local me owner clone_owner
  me=$(id -un)
  owner=$(stat -c %U "$blocked")
  clone_owner=$(stat -c %U .)
  if [ "$(stat -c %u .)" != "$(id -u)" ]; then
    # Running the script through sudo would not help: it gives back only
    # a build folder inside a clone of the user's own.
    echo "This clone, $PWD, belongs to $clone_owner, not to $me, so $me cannot build in it." >&2
    echo "Make it yours and run this script again:" >&2
    echo "  $(cf_root_command chown -R "$me:" "$PWD")" >&2
    echo "(or clone the game afresh as $me, into a folder of your own)" >&2
    return 1
  fi
  [ "$top" != . ] || top=""
  echo "$blocked belongs to $owner and $me cannot write it (left by an earlier run as $owner?)." >&2
  echo "Give it back to yourself and run this script again:" >&2
  echo "  $(cf_root_command chown -R "$me:" "$PWD${top:+/$top}")" >&2
  if command -v sudo >/dev/null; then
    echo "(or run the script once through sudo, which does the same)" >&2
  fi
  return 1
}

# cf_setup FOLDER SCRIPT [ARG...]: the start of every script: the packages,
# then as the invoking user, then a build folder that user can write.
cf_setup() {
  local folder=$1 script=$2
  shift 2
  scripts/install-deps.sh || exit
  cf_as_invoking_user "$folder" "$PWD/scripts/$script" "$@" || exit
  cf_check_build_folder "$folder" || exit
}

# cf_gpu_opengl: true when a GPU device is present and OpenGL (asked with
# glxinfo -B, on the display the game will use) names a renderer that is
# not a software one. Sets CF_WHY to what it found.
cf_gpu_opengl() {
  local node found="" renderer soft
  for node in $CF_GPU_NODES; do
    [ -e "$node" ] && { found=$node; break; }
  done
  if [ -z "$found" ]; then
    CF_WHY="no GPU device here (/dev/dri, /dev/nvidia*)"
    return 1
  fi
  if ! command -v glxinfo >/dev/null; then
    CF_WHY="a GPU device is here ($found), but without glxinfo (mesa-utils) its OpenGL cannot be told from a software one"
    return 1
  fi
  renderer=$(timeout 20 glxinfo -B 2>/dev/null | sed -n 's/^OpenGL renderer string: //p' | head -n 1) || true
  if [ -z "$renderer" ]; then
    CF_WHY="a GPU device is here ($found), but glxinfo -B named no OpenGL renderer on this display"
    return 1
  fi
  for soft in "${CF_SOFTWARE_GL[@]}"; do
    if [[ "$renderer" == *"$soft"* ]]; then
      CF_WHY="OpenGL here is a software one ($renderer)"
      return 1
    fi
  done
  CF_WHY="OpenGL runs on the GPU ($renderer)"
}

# cf_choose_program [gl|d3d7]: sets CF_PROGRAM and CF_WHY.
cf_choose_program() {
  case "${1:-}" in
    gl) CF_PROGRAM=cargo_flight_gl CF_WHY="OpenGL, as asked" ;;
    d3d7) CF_PROGRAM=cargo_flight_d3d7 CF_WHY="the software renderer, as asked" ;;
    "")
      if cf_gpu_opengl; then
        CF_PROGRAM=cargo_flight_gl
      else
        CF_PROGRAM=cargo_flight_d3d7
        CF_WHY="$CF_WHY, so the software renderer, far cheaper on the CPU ('scripts/run-game.sh gl' starts OpenGL anyway)"
      fi
      ;;
  esac
}
