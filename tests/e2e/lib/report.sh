# Logging and the list of failed checks of the end-to-end run.
# A failed check is recorded and the run goes on, so one report shows every
# fault; a step that later steps cannot do without returns non-zero instead.

E2E_FAILURES=()
E2E_T0=$(date +%s)

log() {
  printf '[e2e %4ss] %s\n' "$(($(date +%s) - E2E_T0))" "$*"
}

# check_fail <message>: records a failed check.
check_fail() {
  E2E_FAILURES+=("$*")
  log "FAIL: $*"
}

# check_ok <message>: logs a passed check.
check_ok() {
  log "ok: $*"
}

# report_and_exit: prints every failure and ends with 1 if there was any.
report_and_exit() {
  if [ ${#E2E_FAILURES[@]} -eq 0 ]; then
    log "all checks passed"
    exit 0
  fi
  log "${#E2E_FAILURES[@]} check(s) failed:"
  local f
  for f in "${E2E_FAILURES[@]}"; do
    printf '  - %s\n' "$f"
  done
  exit 1
}
