# Shared by the build and test commands: where things are, the packages they need, the Wine set-up
# of each width. Sourced, never run.

WAN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
WAN_BUILD_ROOT=${WAN_BUILD_ROOT:-$WAN_ROOT/build}

WAN_WINE_DIR=/usr/lib/wine
WAN_WINESERVER=$WAN_WINE_DIR/wineserver

# What each step needs from Debian 12. A package with an architecture suffix is a foreign one.
WAN_PACKAGES_BUILD=(cmake ninja-build ccache gcc g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix googletest)
WAN_PACKAGES_FORMAT=(clang-format git)
WAN_PACKAGES_WINE64=(wine64 socat)
WAN_PACKAGES_WINE32=(wine wine32:i386 socat)
WAN_PACKAGES_VM=(qemu-system-x86 busybox-static cpio kmod)

wan_log() { printf '%s\n' "== $*" >&2; }
wan_die()
{
    printf '%s\n' "error: $*" >&2
    exit 1
}

# Installs the packages that are missing. A machine that has them all asks nothing of apt.
wan_need_packages()
{
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    [ "$(id -u)" -eq 0 ] || wan_die "missing packages (install them as root): ${missing[*]}"
    wan_log "installing ${missing[*]}"
    if printf '%s\n' "${missing[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
        dpkg --add-architecture i386
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q </dev/null >"${TMPDIR:-/tmp}/wan-apt-update.log" 2>&1 ||
        wan_die "apt-get update failed: ${TMPDIR:-/tmp}/wan-apt-update.log"
    apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null >"${TMPDIR:-/tmp}/wan-apt-install.log" 2>&1 ||
        wan_die "apt-get install failed: ${TMPDIR:-/tmp}/wan-apt-install.log"
}

# Prints 32 or 64 from a PE file's machine field.
wan_pe_width()
{
    local header machine
    header=$(od -An -t u4 -j 60 -N 4 "$1" | tr -d ' ') || return 1
    machine=$(od -An -t x2 -j $((header + 4)) -N 2 "$1" | tr -d ' ') || return 1
    case $machine in
    014c) echo 32 ;;
    8664) echo 64 ;;
    *) return 1 ;;
    esac
}

# Some kernels refuse 32-bit programs; the 32-bit runs then go through the virtual machine.
# WAN_WINE32=vm or =direct overrides the probe.
wan_wine32_mode()
{
    case ${WAN_WINE32:-} in
    vm | direct)
        echo "$WAN_WINE32"
        return
        ;;
    esac
    if "$WAN_WINE_DIR/wine" --version >/dev/null 2>&1; then echo direct; else echo vm; fi
}

# The Wine loader and prefix architecture of a width.
wan_wine_loader() { if [ "$1" = 32 ]; then echo "$WAN_WINE_DIR/wine"; else echo "$WAN_WINE_DIR/wine64"; fi; }
wan_wine_arch() { if [ "$1" = 32 ]; then echo win32; else echo win64; fi; }

# The preloaded modem-line shim, one build per width under $LIB, so that one LD_PRELOAD serves the
# 64-bit and the 32-bit Wine alike.
WAN_PRELOAD_DIR=$WAN_BUILD_ROOT/preload
WAN_PRELOAD_NAME=wan_modem_lines.so
wan_preload_value() { printf '%s' "$WAN_PRELOAD_DIR/\$LIB/$WAN_PRELOAD_NAME"; }

wan_preload_current()
{
    local source=$WAN_ROOT/tests/rig/preload/modem_lines.c
    [ "$WAN_PRELOAD_DIR/lib/x86_64-linux-gnu/$WAN_PRELOAD_NAME" -nt "$source" ] &&
        [ "$WAN_PRELOAD_DIR/lib/i386-linux-gnu/$WAN_PRELOAD_NAME" -nt "$source" ]
}

# Builds the shim when it is missing or older than its source; the 32-bit test machine finds it
# current, built on the host.
wan_build_preload()
{
    local source=$WAN_ROOT/tests/rig/preload/modem_lines.c width out lock
    wan_preload_current && return 0
    mkdir -p "$WAN_PRELOAD_DIR"
    # Test programs started side by side all ask for it; one builds, the others wait.
    exec {lock}>"$WAN_PRELOAD_DIR/build.lock"
    flock "$lock"
    for width in 64 32; do
        out=$WAN_PRELOAD_DIR/lib/$([ $width = 64 ] && echo x86_64 || echo i386)-linux-gnu
        [ "$out/$WAN_PRELOAD_NAME" -nt "$source" ] && continue
        mkdir -p "$out"
        # -nostdlib: the shim includes no header and links to nothing, so no 32-bit C library is needed.
        gcc "-m$width" -O2 -Wall -Wextra -Werror -shared -fPIC -nostdlib -o "$out/$WAN_PRELOAD_NAME.tmp" "$source" ||
            wan_die "cannot build the $width-bit modem-line shim"
        mv "$out/$WAN_PRELOAD_NAME.tmp" "$out/$WAN_PRELOAD_NAME"
    done
    flock -u "$lock"
    exec {lock}>&-
}

# The environment of every Wine process of the rig, for one width and prefix.
wan_wine_env()
{
    local width=$1 prefix=$2
    export WINEPREFIX=$prefix
    WINEARCH=$(wan_wine_arch "$width")
    export WINEARCH
    # Only what Wine reports as errors (a DLL that failed to load, say), with the heap's tail and free
    # checks on, so that HeapValidate finds overruns.
    export WINEDEBUG=${WAN_WINEDEBUG:--all,err+all,warn+heap}
    # A stand-in RasApi32.dll or iphlpapi.dll beside a test program wins over Wine's, which is still
    # there without one.
    export WINEDLLOVERRIDES="mscoree,mshtml=;rasapi32=n,b;iphlpapi=n,b"
    LD_PRELOAD=$(wan_preload_value)
    export LD_PRELOAD
    unset DISPLAY WAYLAND_DISPLAY
}

# The processes started for a prefix, found by the WINEPREFIX they all carry (Wine passes it on to
# its services and to the Linux programs the rig starts, such as socat). A process's environ is the
# one it was executed with, so the scripts that exported the variable later are not among them,
# nor their subshells; the one grep over all of them runs without it. One grep: a process for each would take
# seconds in the emulated machine.
wan_prefix_processes()
{
    local file
    env -u WINEPREFIX grep -lzxF "WINEPREFIX=$1" /proc/[0-9]*/environ 2>/dev/null | while read -r file; do
        file=${file#/proc/}
        echo "${file%%/*}"
    done
}

# Ends everything that runs for a prefix: the server first, which ends its Wine processes, then
# whatever is left (cables, a server that no longer answers), by process id.
wan_end_prefix()
{
    local prefix=$1 pids tries=50
    WINEPREFIX=$prefix timeout 20 "$WAN_WINESERVER" -k >/dev/null 2>&1 || true
    while pids=$(wan_prefix_processes "$prefix") && [ -n "$pids" ] && [ $tries -gt 0 ]; do
        [ $tries -eq 40 ] && kill $pids 2>/dev/null
        tries=$((tries - 1))
        sleep 0.1
    done
    [ -z "$pids" ] || kill -KILL $pids 2>/dev/null || true
}

# Makes the template prefix that every test copies: Wine's own set-up, no display, the Modem class.
# Serialised by a lock, so that test programs started side by side make it once.
wan_ensure_template()
{
    local width=$1 template=$2 stamp expected
    expected="$("$(wan_wine_loader "$width")" --version 2>/dev/null) $(cksum <"$WAN_ROOT/scripts/lib/prefix.reg")"
    mkdir -p "$(dirname "$template")"
    exec {lock}>"$template.lock"
    flock "$lock"
    stamp=$(cat "$template/wan-template.stamp" 2>/dev/null || true)
    if [ "$stamp" != "$expected" ]; then
        local work=$template.new started=$SECONDS
        rm -rf "$work" "$template"
        mkdir -p "$work"
        (
            wan_wine_env "$width" "$work"
            loader=$(wan_wine_loader "$width")
            "$loader" wineboot -i >"$template.boot.log" 2>&1
            # The settings go in while the set-up's last processes end: one wait for the server
            # to save and stop serves both.
            "$loader" regedit /S "Z:$(printf '%s' "$WAN_ROOT/scripts/lib/prefix.reg" | tr / '\\')" \
                >>"$template.boot.log" 2>&1
            "$WAN_WINESERVER" -w
        ) || wan_die "cannot make the $width-bit template prefix: $template.boot.log"
        grep -q '"Graphics"="null"' "$work/user.reg" || wan_die "template prefix lacks its settings: $template.boot.log"
        echo "$expected" >"$work/wan-template.stamp"
        mv "$work" "$template"
        wan_log "made the $width-bit template prefix in $((SECONDS - started)) s"
    fi
    flock -u "$lock"
    exec {lock}>&-
}

# A test's own prefix: hard links into the template, which Wine never changes in place, except the
# registry files, which are copied because the server rewrites them.
wan_copy_template()
{
    local template=$1 prefix=$2
    # What an earlier run of the same program left running would hold the old prefix.
    wan_end_prefix "$prefix"
    rm -rf "$prefix"
    mkdir -p "$(dirname "$prefix")"
    cp -al "$template" "$prefix"
    cp --remove-destination "$template"/*.reg "$prefix"/
    mkdir -p "$prefix/rig"
}
