#!/usr/bin/env bash
# Results that cannot be written: the run fails with a message and exit
# status 1 instead of looking complete.
source "$(dirname "$0")/data/hostile_lib.sh"
: >none.txt
python3 "$data/hostile_genseq.py" gen >/dev/null
cp gen/self.fa self.fa

run -o nodir/out.txt -d 2 self.fa
arg_error "Can't create file \"nodir/out.txt\"" ": No such file or directory" >exp.err
expect "-o into a missing folder" 1 none.txt exp.err
[ -e nodir ] && verdict "-o into a missing folder: nothing created" "nodir exists"

mkdir adir
run -o adir -d 2 self.fa
arg_error "Can't create file \"adir\"" ": Is a directory" >exp.err
expect "-o onto a folder" 1 none.txt exp.err

# A full device: the write error is reported once the results are out, and
# the run summary is not written after it.
printf '* Error : unable to write the results: No space left on device \n' >exp.end
run -o /dev/full -d 2 self.fa
expect_end "-o /dev/full" 1 exp.end

timeout 300 "$kelp" -d 2 self.fa </dev/null >/dev/full 2>err
rc=$?
: >out
expect_end "standard output on /dev/full" 1 exp.end

# Standard output closed by the caller.
timeout 300 "$kelp" -d 2 self.fa </dev/null >&- 2>err
rc=$?
printf '* Error : unable to write the results: Bad file descriptor \n' >exp.end
expect_end "standard output closed" 1 exp.end

# With -o the results go to the file only, and a successful run exits 0.
run -o res.txt -d 2 self.fa
problems=()
[ $rc -eq 0 ] || problems+=("exit status $rc")
[ -s out ] && problems+=("results on standard output")
grep -qs '^# Fields: ' res.txt || problems+=("no results in the file")
verdict "-o file" "${problems[@]}"

finish
