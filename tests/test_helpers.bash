# The shell tests' common words: a test that cannot run here is skipped
# (exit 77, which CTest reports as skipped), one that finds a fault fails.

skip() {
  echo "skipped: $*"
  exit 77
}

fail() {
  echo "FAILED: $*"
  exit 1
}
