# Sourced by the shell-run window tests: `check name command…` runs one
# check and counts it; `finish` prints the totals and sets the exit status.
passed=0
failed=0
check() { # name, then a command
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1)); echo "ok    $name"
  else
    failed=$((failed + 1)); echo "FAIL  $name"
  fi
}
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
