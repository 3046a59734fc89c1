#!/bin/sh
# The rig's hands outside Wine: test programs start this script through Wine's CreateProcess to make
# and pull serial cables and busy ports (see host_command.h).
#
# usage: host_helper.sh DONE COMMAND ARGS...
#   cable DOSDEVICES NEAR FAR PIDFILE LOG   a socat null-modem cable between comNEAR and comFAR
#   unplug PIDFILE LINK...                  ends the process of PIDFILE and waits for its links to go
#   busy LINK FILE                          links a port name to a plain file
#   link LINK DEVICE                        links a port name to a terminal of the host
#   unlink LINK                             removes a port name
# When the command has finished, its exit status is written to DONE.
done=$1
shift

# Nothing started here may hold the test program's output open: CTest waits for its end.
exec </dev/null >>"$(dirname "$done")/host_helper.log" 2>&1

# Five hundred steps of 10 ms: a cable's links appear within milliseconds, a killed socat is gone as fast.
wait_for()
{
    tries=500
    while ! eval "$1"; do
        tries=$((tries - 1))
        [ $tries -gt 0 ] || return 1
        sleep 0.01
    done
}

# A process that has ended has closed its terminals, also while nobody has reaped it yet.
ended()
{
    [ ! -e "/proc/$1" ] || grep -q '^[0-9]* (.*) Z' "/proc/$1/stat" 2>/dev/null
}

run()
{
    case $1 in
    cable)
        dosdevices=$2 near=$3 far=$4 pidfile=$5 log=$6
        rm -f "$dosdevices/com$near" "$dosdevices/com$far"
        socat -d pty,link="$dosdevices/com$near",raw,echo=0 pty,link="$dosdevices/com$far",raw,echo=0 \
            </dev/null >>"$log" 2>&1 &
        echo $! >"$pidfile"
        wait_for "[ -e '$dosdevices/com$near' ] && [ -e '$dosdevices/com$far' ]"
        ;;
    unplug)
        pidfile=$2
        shift 2
        pid=$(cat "$pidfile" 2>/dev/null) || return 1
        kill "$pid" 2>/dev/null
        wait_for "ended $pid" || kill -9 "$pid"
        rm -f "$pidfile"
        for link in "$@"; do
            wait_for "[ ! -L '$link' ]" || rm -f "$link"
        done
        ;;
    busy)
        : >"$3" && ln -sfn "$3" "$2"
        ;;
    link)
        [ -c "$3" ] || {
            echo "host_helper.sh: $3 is no terminal"
            return 1
        }
        ln -sfn "$3" "$2"
        ;;
    unlink)
        rm -f "$2"
        ;;
    *)
        echo "host_helper.sh: unknown command $1"
        return 2
        ;;
    esac
}

run "$@"
echo $? >"$done.tmp"
mv "$done.tmp" "$done"
