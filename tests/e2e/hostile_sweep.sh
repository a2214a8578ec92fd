#!/usr/bin/env bash
# Generated sequences under a sweep of options that move the search into its
# corners (one seed hit, tiny seeds, no regrouping, masked lower case, every
# output form, extreme rates): every run must succeed and, in a sanitizer
# build, stay silent.
source "$(dirname "$0")/data/hostile_lib.sh"
python3 "$data/hostile_genseq.py" gen 7 >/dev/null
# Seeds of one or two care positions hit almost everywhere, so the time
# grows with the square of the length: those cases get a 2 kb file.
{ echo '>one'; head -n 20 gen/query.fa | grep -v '^>'; head -n 20 gen/subject.fa | grep -v '^>'; } >tiny.fa
head -n 40 gen/query.fa >tinyq.fa
head -n 40 gen/subject.fa >tinys.fa
# Soft-masked copy: every other line in lower case.
awk 'NR % 2 == 0 && !/^>/ { $0 = tolower($0) } { print }' gen/query.fa >masked.fa
# Ambiguity letters sprinkled into the subject.
awk '!/^>/ && NR % 5 == 0 { $0 = "NNNNRYKM" $0 "SWHDBVN" } { print }' gen/subject.fa >ambig.fa

while IFS='|' read -r name files opts; do
  [ -z "$name" ] && continue
  # shellcheck disable=SC2086
  run $opts $files
  problems=()
  [ $rc -eq 0 ] || problems+=("exit status $rc: $(grep -m1 -e Error -e ERROR -e Sanitizer err)")
  grep -q -e 'runtime error' -e 'Sanitizer' err && problems+=("sanitizer report: $(grep -m1 -e 'runtime error' -e Sanitizer err)")
  verdict "$name" "${problems[@]}"
done <<'CASES'
forms 0|gen/query.fa gen/subject.fa|-d 0
forms 1|gen/query.fa gen/subject.fa|-d 1
forms 2 forward|gen/query.fa gen/subject.fa|-d 2 -r 0
forms 3 reverse|gen/query.fa gen/subject.fa|-d 3 -r 1
forms 4|gen/query.fa gen/subject.fa|-d 4
forms 5|gen/query.fa gen/subject.fa|-d 5
forms 6|gen/query.fa gen/subject.fa|-d 6
forms 7 reverse|gen/query.fa gen/subject.fa|-d 7 -r 1
forms 8|gen/query.fa gen/subject.fa|-d 8
forms 8 selected chunk|gen/query.fa gen/subject.fa|-d 8 -S 2
forms 10|gen/query.fa gen/subject.fa|-d 10
forms 10 net, self|gen/self.fa|-d 10 --net
net, huge costs|gen/query.fa gen/subject.fa|-d 10 --net -C 50000,-100000 -G -100000,-100000
self one chunk, all forms of sort|gen/self.fa|-d 1 -s 88
self tandems 0|gen/self.fa|-d 2 -T 0
one seed hit|gen/query.fa gen/subject.fa|-d 2 -c 1
short seeds|tinyq.fa tinys.fa|-d 5 -p ##-#,#@#--#
one-care seeds|tiny.fa|-d 2 -c 1 -p #,@-#
long spaced seed|gen/query.fa gen/subject.fa|-d 2 -p ##-#-#--#--#-#-#----#-##
many seeds|tinyq.fa tinys.fa|-d 2 -p ###-##,##-###,#-####,####-#,#@#@#@,@#@#@#
no regrouping|gen/query.fa gen/subject.fa|-d 2 -w 0
tiny windows|gen/query.fa gen/subject.fa|-d 2 -W 0,1 -w 1.5
masked lower case|masked.fa gen/subject.fa|-d 5 -l
ambiguity letters|gen/query.fa ambig.fa|-d 1
high rates|gen/query.fa gen/subject.fa|-d 2 -m 99 -i 100 -a 99
low rates|gen/query.fa gen/subject.fa|-d 2 -m 0 -i 0 -a 1
xdrop 0|gen/query.fa gen/subject.fa|-d 2 -X 0
xdrop 100|gen/query.fa gen/subject.fa|-d 1 -X 100
strict E-value|gen/query.fa gen/subject.fa|-d 2 -E 1e-100
loose E-value, no entropy filter|gen/query.fa gen/subject.fa|-d 2 -E 1e10 -e 0
full matrix|gen/query.fa gen/subject.fa|-d 1 -C 2,-3,-1,-3,-3,2,-3,-1,-1,-3,2,-3,-3,-1,-3,2
huge gap costs|gen/query.fa gen/subject.fa|-d 2 -G -100000,-100000
free gaps|gen/query.fa gen/subject.fa|-d 2 -G 0,0
given lambda and K|gen/query.fa gen/subject.fa|-d 2 -L 1e-9,1e9
heavy trimming|gen/query.fa gen/subject.fa|-d 2 -t 1e100
one output line|gen/query.fa gen/subject.fa|-d 4 -O 1
selected last chunk|gen/query.fa gen/subject.fa|-d 2 -S 4 -s 45
gapped statistics|gen/query.fa gen/subject.fa|-d 2 -g
gapped statistics, huge costs|gen/query.fa gen/subject.fa|-d 2 -g -C 50000,-100000 -G -100000,-100000
contained alignments culled, self|gen/self.fa|-d 5 -u
gapped and unique|gen/query.fa gen/subject.fa|-d 1 -g -u
best placements, self|gen/self.fa|-d 9 -B both
SAM, ambiguity letters|gen/query.fa ambig.fa|-d 11
SAM soft clips, long cs, self|gen/self.fa|-d 11 --soft-clip --cs=long
PAF differences and mapping qualities|gen/query.fa ambig.fa|-d 6 --eqx --cs --mapq
CASES

finish
