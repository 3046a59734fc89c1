# The small virtual machine that runs 32-bit Wine where the kernel runs no 32-bit program: the
# distribution's kernel, an initramfs of busybox and the 9p modules, the host's root mounted
# read-only. It runs on KVM where the host offers a KVM that can run it, else on QEMU's TCG
# (software emulation, several times slower; WAN_VM_ACCEL=tcg forces it, =kvm insists on KVM).
# Kernel and initramfs are cached under build/vm, so only the first run downloads and packs them.
# Sourced after common.sh, never run.

WAN_VM_DIR=$WAN_BUILD_ROOT/vm
# What the initramfs loads: the PCI transport of virtio, 9p over it, 9p itself, and the overlay that
# makes the read-only host root writable inside, with their dependencies.
WAN_VM_MODULES=(virtio_pci 9pnet_virtio 9p overlay)
# auto, kvm or tcg: see wan_vm_accel.
WAN_VM_ACCEL=${WAN_VM_ACCEL:-auto}
# How many times slower than on the host a test program runs in the machine on TCG: measured five to
# ten times with the host shared with other builds. The bounds of a whole program and of the machine
# grow by it; on KVM a program runs at about the host's pace.
WAN_VM_TCG_SCALE=6

wan_vm_kernel_package()
{
    local package
    package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    if [ -z "$package" ]; then
        apt-get update -q </dev/null >"${TMPDIR:-/tmp}/wan-apt-update.log" 2>&1 || true
        package=$(apt-cache depends linux-image-amd64 2>/dev/null | awk '/Depends: linux-image-[0-9]/ {print $2; exit}')
    fi
    [ -n "$package" ] || wan_die "cannot find the kernel package that linux-image-amd64 depends on"
    echo "$package"
}

# Prints the folder holding vmlinuz and initramfs.cpio.gz, making them when missing.
wan_vm_prepare()
{
    wan_need_packages "${WAN_PACKAGES_VM[@]}"
    local package cache stamp
    package=$(wan_vm_kernel_package)
    cache=$WAN_VM_DIR/$package
    stamp="$(cksum <"$WAN_ROOT/scripts/lib/vm-init") $(cksum </bin/busybox) ${WAN_VM_MODULES[*]}"
    if [ -f "$cache/initramfs.cpio.gz" ] && [ "$(cat "$cache/stamp" 2>/dev/null)" = "$stamp" ]; then
        echo "$cache"
        return
    fi
    wan_log "packing the test machine's kernel and initramfs ($package)"
    local work
    mkdir -p "$WAN_VM_DIR"
    work=$(mktemp -d "$WAN_VM_DIR/work.XXXXXX")
    if ! (cd "$work" && apt-get download "$package" </dev/null >download.log 2>&1); then
        # Package lists older than the archive name a kernel that it no longer holds: they are read
        # anew and the kernel asked for again.
        apt-get update -q </dev/null >"$work/update.log" 2>&1 || true
        package=$(wan_vm_kernel_package)
        cache=$WAN_VM_DIR/$package
        (cd "$work" && apt-get download "$package" </dev/null >download.log 2>&1) ||
            wan_die "cannot download the test machine's kernel $package (see $work/download.log)"
    fi
    (
        set -e
        cd "$work"
        dpkg-deb -x ./*.deb kernel
        version=$(ls kernel/lib/modules)
        depmod -b kernel "$version"
        mkdir -p initramfs/bin initramfs/lib/modules initramfs/proc initramfs/sys initramfs/dev
        cp /bin/busybox initramfs/bin/busybox
        for module in "${WAN_VM_MODULES[@]}"; do
            modprobe -d kernel -S "$version" --show-depends "$module" | awk '$1 == "insmod" {print $2}'
        done | awk '!seen[$0]++' | while read -r file; do
            cp "$file" initramfs/lib/modules/
            basename "$file" >>initramfs/modules.order
        done
        cp "$WAN_ROOT/scripts/lib/vm-init" initramfs/init
        (cd initramfs && find . | cpio -o -H newc --quiet | gzip -1) >initramfs.cpio.gz
        rm -rf "$cache"
        mkdir -p "$cache"
        cp "kernel/boot/vmlinuz-$version" "$cache/vmlinuz"
        mv initramfs.cpio.gz "$cache/"
    ) >&2 || wan_die "cannot make the test machine (see $work)"
    rm -rf "$work"
    echo "$stamp" >"$cache/stamp"
    echo "$cache"
}

# Whether KVM can run the machine: /dev/kvm opens, and it is the hardware KVM of an Intel or AMD
# processor. A host that nests its guests in software instead (a KVM that shadows the guest's page
# tables, such as kvm_pvm) opens /dev/kvm too, but runs only guest kernels built for it: the
# distribution's kernel spins before its first line.
wan_vm_kvm_usable()
{
    [ -c /dev/kvm ] && (exec 3<>/dev/kvm) 2>/dev/null || return 1
    [ -d /sys/module/kvm_intel ] || [ -d /sys/module/kvm_amd ]
}

# Prints QEMU's accelerator and CPU options. QEMU takes the first -accel that starts, so a host
# whose KVM is there but refuses a machine still comes up on TCG. With KVM the guest sees the host's
# CPU (-cpu max), not QEMU's bare default, which the host's KVM may not offer in full; TCG keeps its
# default model, the one measured there.
wan_vm_accel()
{
    local tcg='-accel tcg,thread=multi'
    case $WAN_VM_ACCEL in
    tcg) echo "$tcg" ;;
    kvm) echo '-accel kvm -cpu max' ;;
    auto)
        if wan_vm_kvm_usable; then
            echo "-accel kvm $tcg -cpu max"
        else
            echo "$tcg"
        fi
        ;;
    *) wan_die "WAN_VM_ACCEL is auto, kvm or tcg, not $WAN_VM_ACCEL" ;;
    esac
}

# Prints how many times slower than on the host the tests run in the machine.
wan_vm_time_scale()
{
    case $(wan_vm_accel) in
    *kvm*) echo 1 ;;
    *) echo "$WAN_VM_TCG_SCALE" ;;
    esac
}

# wan_vm_run NAME COMMAND...: runs the command in the machine, from the repository's root, with
# its output on standard output (the whole console goes to build/vm/jobs/NAME.log), and returns
# its status. A machine that hangs is ended after WAN_VM_TIMEOUT seconds (an hour times the
# machine's time scale); the tests it had started and not finished are named.
wan_vm_run()
{
    local name=$1 cache job log status root build keep
    shift
    cache=$(wan_vm_prepare)
    # The machine sees the host's folders by their real paths: a link under /tmp would be hidden
    # by the machine's own /tmp.
    root=$(realpath "$WAN_ROOT")
    mkdir -p "$WAN_VM_DIR/jobs"
    build=$(realpath "$WAN_BUILD_ROOT")
    keep="$root:$build"
    [ -n "${WAN_BUILD_DIR:-}" ] && keep+=":$(realpath -m "$WAN_BUILD_DIR")"
    # The kernel's command line ends a value at a blank.
    [[ $keep == *[[:space:]]* ]] && wan_die "the 32-bit test machine cannot reach a folder whose path has a blank: $keep"
    job=$build/vm/jobs/$name.sh
    log=$build/vm/jobs/$name.log
    {
        echo '#!/bin/bash'
        # The console is a terminal: TERM=dumb keeps CTest's output free of colour codes.
        echo 'export PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/tmp/home LANG=C.UTF-8 TERM=dumb'
        echo "export WAN_WINE32=direct WAN_WINE_ROOT=/tmp/wan-wine WAN_BUILD_ROOT=$(printf %q "$build")"
        local variable
        [ -n "${WAN_BUILD_DIR:-}" ] && echo "export WAN_BUILD_DIR=$(printf %q "$(realpath -m "$WAN_BUILD_DIR")")"
        for variable in WAN_WINEDEBUG WAN_KEEP_PREFIX WAN_TEST_JOBS; do
            [ -n "${!variable:-}" ] && echo "export $variable=$(printf %q "${!variable}")"
        done
        echo 'mkdir -p "$HOME" /tmp/wan-wine'
        echo "cd $(printf %q "$root")"
        # On a line of its own: the firmware leaves escape codes on the console's last line.
        echo 'echo; echo WAN-VM-BEGIN'
        printf '%q ' "$@"
        echo
    } >"$job"

    local cpus=${WAN_VM_CPUS:-$(nproc)} memory=${WAN_VM_MEMORY:-6G} machine errexit=$- accel limit
    accel=$(wan_vm_accel)
    # Bounds the whole machine's run: CTest ends a hung test long before, this ends a hung machine.
    limit=${WAN_VM_TIMEOUT:-$((3600 * $(wan_vm_time_scale)))}
    echo "== test machine: $accel" >&2
    set +e
    # shellcheck disable=SC2086 # the accelerator's options are words of their own
    timeout -k 10 "$limit" qemu-system-x86_64 $accel -smp "$cpus" -m "$memory" \
        -nographic -no-reboot -nic none -kernel "$cache/vmlinuz" -initrd "$cache/initramfs.cpio.gz" \
        -append "console=ttyS0 quiet panic=-1 wan.job=$job wan.keep=$keep" \
        -virtfs local,path=/,mount_tag=host,security_model=none,readonly=on,multidevs=remap \
        </dev/null 2>&1 | sed -u 's/\r//g' | tee "$log" | sed -u -n '/WAN-VM-BEGIN$/,/^WAN-VM-EXIT /{/WAN-VM-/!p}'
    machine=${PIPESTATUS[0]}
    [[ $errexit == *e* ]] && set -e
    grep '^WAN-VM-ERROR' "$log" || true
    if ! grep -q '^WAN-VM-EXIT ' "$log"; then
        if [ "$machine" -eq 124 ] || [ "$machine" -eq 137 ]; then
            echo "TIMEOUT: the 32-bit test machine ran past $limit s and was ended"
        else
            echo "the 32-bit test machine stopped without finishing its job (QEMU status $machine)"
        fi
        wan_vm_unfinished "$log"
        return 1
    fi
    status=$(sed -n 's/^WAN-VM-EXIT \([0-9]*\).*/\1/p' "$log" | tail -n 1)
    return "$status"
}

# Names the tests that CTest started in the machine but never reported.
wan_vm_unfinished()
{
    local started
    started=$(sed -n 's/^ *Start *[0-9]*: \(.*\)$/\1/p' "$1" | sort -u)
    for test in $started; do
        grep -Eq "Test +#[0-9]+: $test " "$1" || echo "unfinished when the machine stopped: $test"
    done
}
