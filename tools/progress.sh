# shellcheck shell=bash
# The progress lines of tools/run-demo.sh and tools/run-web.sh, sourced by them: each step named
# on standard error, and a build's own percentages on one line while its output goes to a log.

# step WORDS: says what comes next.
step() { echo "rotdemo: $*" >&2; }

# ... | progress LOG: the build's output appended to LOG, its "[ 42%]" counts shown on one line
# (on a terminal; elsewhere the step lines alone).
progress() {
  local log=$1
  if [[ -t 2 ]]; then
    tee -a "$log" | awk '
      match($0, /^\[ *[0-9]+%\]/) { printf "\r  built %s", substr($0, RSTART, RLENGTH) > "/dev/stderr"; fflush("/dev/stderr") }
      END { printf "\n" > "/dev/stderr" }'
  else
    cat >>"$log"
  fi
}

# failed LOG: the end of the log, and where the whole of it is; exits.
failed() {
  tail -40 "$1" >&2
  echo "rotdemo: the build failed; its whole log is $1" >&2
  exit 1
}
