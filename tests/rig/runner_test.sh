#!/usr/bin/env bash
# The test runner turns a program's faults into named failures: a heap overrun fails the test case
# that made it and no later one, a hang is ended and the hung case named, a crash fails.
#
# usage: runner_test.sh RUNNER FAULT_PROGRAM
set -uo pipefail
runner=$1
program=$2
failures=0

# run FILTER: the runner's output and status for one selection of the program's cases.
run()
{
    output=$("$runner" "$program" "--gtest_filter=$1" 2>&1)
    status=$?
}

check()
{
    if eval "$2"; then
        echo "ok: $1"
    else
        echo "FAILED: $1"
        printf '%s\n' "$output" | grep -v '^0x' | tail -n 30
        failures=$((failures + 1))
    fi
}

started=$SECONDS
run 'Fault.HeapOverrun:Fault.PassesAfterAnOverrun'
# A program's start takes a second here and from twenty seconds to minutes in the emulated 32-bit
# machine, with every test starting at once: the hang's limit follows how long this first run took,
# so that the hang, not the start, runs into it.
hang_limit=$((2 * (SECONDS - started) + 10))
check "a heap overrun fails the case that made it" \
    '[ $status -ne 0 ] && grep -q "FAILED  \] Fault.HeapOverrun (" <<<"$output" && grep -q "is corrupt" <<<"$output"'
check "the next case is not blamed" '! grep -q "FAILED  \] Fault.PassesAfterAnOverrun (" <<<"$output"'

WAN_TEST_TIMEOUT=$hang_limit run 'Fault.Hangs'
check "a hang is ended and named" \
    '[ $status -ne 0 ] && grep -q "TIMEOUT: the test case running then: Fault.Hangs" <<<"$output"'

run 'Fault.Crashes'
check "a crash fails with Wine's report" '[ $status -ne 0 ] && grep -q "exited with" <<<"$output"'
check "a program's failure is not taken for the runner's own" '! grep -q "^wine-test:" <<<"$output"'

WAN_WINE_ROOT=/dev/null/wine run 'Fault.PassesAfterAnOverrun'
check "a step of the runner's own that fails is named" \
    '[ $status -ne 0 ] && grep -q "^wine-test: \"mkdir -p .* failed with status" <<<"$output"'

echo "runner checks: $failures failed"
[ $failures -eq 0 ]
