#!/bin/sh
# connect_pin_test.sh RUNNER CONNECT CARD_HOST RASAPI32 FOLDER: the example caller against the simulated
# card, once with a SIM that asks for its PIN and once with one whose PIN lock is off. It says only what
# happened: "PIN: accepted" after the SIM asked, "PIN: not asked" when it did not, never both.
runner=$1
connect=$2
card_host=$3
rasapi32=$4
folder=$5
pin=1234

# The program's folder as a user's is: the example with the DLL and data files beside it, the stand-in
# Remote Access and the card host.
rm -rf "$folder"
mkdir -p "$folder"
cp "$(dirname "$connect")"/* "$folder/" 2>/dev/null
cp "$card_host" "$rasapi32" "$folder/" || exit 1

failures=0
# case_of NAME HOST_OPTIONS SAID NOT_SAID: the example's lines hold one that begins with SAID and none that
# begins with NOT_SAID (extended expressions).
case_of() {
    output=$("$runner" "$folder/$(basename "$card_host")" --simulated $pin $2 -- \
        "$(basename "$connect")" --pin $pin --sms-to +4930123456 2>&1)
    status=$?
    if [ $status -ne 0 ]; then
        echo "FAILED: $1: ended with status $status"
    elif ! printf '%s\n' "$output" | grep -qE "^($3)"; then
        echo "FAILED: $1: never said \"$3\""
    elif printf '%s\n' "$output" | grep -qE "^($4)"; then
        echo "FAILED: $1: said \"$4\""
    else
        echo "ok: $1"
        return
    fi
    printf '%s\n' "$output" | tail -n 40
    failures=$((failures + 1))
}

case_of "a SIM that asks for its PIN" "" "PIN: accepted" "PIN: not asked"
case_of "a SIM that asks for no PIN" "--pin-lock off" "PIN: not asked" "PIN: (accepted|given|the SIM asks)"
[ $failures -eq 0 ]
