#!/usr/bin/env bash
# Benchmarks of kelp against its peers (blastn, LAST, lastz, minimap2, tantan).
#
#   bash bench/run.sh            everything: runs, sweep, reference check, tables
#   bash bench/run.sh run|sweep|stats|trust|ref|report|prepare [options of bench.py]
#   bash bench/run.sh scale [options]   pairs of 5 to 80 Mb (needs numpy)
#   bash bench/run.sh cores [--sets b,sim20] [--threads 1,4,8,15]
#                                        processor time / wall at each -P
#   bash bench/run.sh reads [options]   FASTQ read sets against a genome
#   bash bench/run.sh distant [options] candidates for -x distant (bench/distant.py)
#   bash bench/run.sh drafts-big [options]  10,000 contigs placed on the 3 Gb
#                                        genome (bench/drafts_big.py)
#   bash bench/run.sh memory [--cases klebs,sim20,sim40,big] [--threads 1,4,8,15]
#                                        peak memory at each -P, LAST beside it
#   bash bench/run.sh mammal [options]  a 150 Mb chromosome against a 3 Gb genome
#                                        (bench/mammal.py), and its projection
#   The 3 Gb genome is read from $KELP_BIG_DATA (default bench/work/big).
#
# KELP=path selects the kelp binary (default build/kelp, which make bench
# builds first). Peers missing from PATH are installed with apt-get (root).
# Exit status 1 when kelp's forms 1 and 5 differ from the sums in bench/ref.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

need=()
for pair in blastn:ncbi-blast+ lastz:lastz lastal:last-align \
            minimap2:minimap2 tantan:tantan xz:xz-utils python3:python3; do
    command -v "${pair%%:*}" >/dev/null 2>&1 || need+=("${pair#*:}")
done
if ((${#need[@]})); then
    echo "installing ${need[*]}" >&2
    export DEBIAN_FRONTEND=noninteractive
    if ! apt-get install -y -q "${need[@]}" >/dev/null; then
        apt-get update -q >/dev/null
        apt-get install -y -q "${need[@]}" >/dev/null
    fi
fi

if (($# == 0)); then
    set -- all
fi
py=python3
if [[ $1 == scale || $1 == cores || $1 == memory || $1 == mammal ]] && ! python3 -c 'import numpy' 2>/dev/null; then
    # the pair generator needs numpy: Debian's, under Debian's python3
    py=/usr/bin/python3
    if ! "$py" -c 'import numpy' 2>/dev/null; then
        echo "installing python3-numpy" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q python3-numpy \
            >/dev/null
    fi
fi
exec "$py" "$here/bench.py" "$@"
