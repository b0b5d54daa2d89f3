#!/usr/bin/env bash
# How long hostsim --validate takes to its verdict: tintvis.dll at strictness 10, and at 7 every
# plug-in of the tests that ends a check its own way (tools/hostsim/tests/fixtures/broken_c.c) or
# breaks one rule (faulty_c.c, names_c.c; cpu_c.c for the processor, crashes and time; host_c.c
# for the host's window, thread and process), and every correct one of an unusual shape
# (unusual_c.c, unusual_cpp.cpp), with the time-out unchanged (10 s a message). The goal for each:
# a full report within two minutes. Each time is the whole run of the shipped hostsim.exe, as the
# wall clock saw it.
#   bench/validate_times.sh BUILD     (scripts/bench validate runs it on a display)
set -euo pipefail
build=$1
bin=$build/bin

# seconds START END: the time between two readings of `date +%s%N` (nanoseconds), to a tenth of
# a second; "unmeasured" when either is no whole number (a date without nanoseconds).
seconds() {
    if [[ ! $1 =~ ^[0-9]+$ || ! $2 =~ ^[0-9]+$ ]]; then
        echo unmeasured
        return
    fi
    local tenths=$((($2 - $1 + 50000000) / 100000000))
    echo "$((tenths / 10)).$((tenths % 10)) s"
}

run() {  # run STRICTNESS FILE: one line with the time, the exit status and the summary
    local strictness=$1 file=$2 start end status=0 summary
    start=$(date +%s%N)
    summary=$(cmake/wine-run "$bin/hostsim.exe" --validate --strictness "$strictness" "$bin/$file" \
        2>/dev/null | sed -n 's/^summary: //p') || status=$?
    end=$(date +%s%N)
    printf '  %-40s %3s %10s  %s  %s\n' "$file" "$strictness" "$(seconds "$start" "$end")" \
        "$status" "${summary:0:70}"
}

echo "hostsim --validate to its verdict (goal: under 120 s each at strictness 7; tintvis.dll at 10)"
printf '  %-40s %3s %10s  %s  %s\n' plug-in level time exit summary
run 10 tintvis.dll
for file in "$bin"/hostsim_broken_*.dll "$bin"/hostsim_faulty_c_*.dll "$bin"/hostsim_cpu_c_*.dll \
    "$bin"/hostsim_host_c_*.dll; do
    run 7 "$(basename "$file")"
done
# Those whose one mistake shows elsewhere than where it lies (names_c.c), and the correct ones of
# unusual shapes (unusual_c.c, unusual_cpp.cpp).
for file in "$bin"/hostsim_names_*.dll "$bin"/hostsim_unusual_*.dll; do
    run 7 "$(basename "$file")"
done
