#!/usr/bin/env bash
# A subject file of more than 2^31 letters, each chunk below that: copies
# planted after the 2^31st letter, one in a chunk that starts before it and
# one in a chunk that starts after it, are reported at their places within
# their chunks, with E-values over the whole file's size, in the tabular
# form, PSL and PAF. The file is 2.2 Gb of N (xz streams of one 100 Mb block,
# concatenated: 40 KB on disk), so a run reads it twice and holds 2.2 GB;
# a sanitizer build would take minutes, so only the plain build runs it.
source "$(dirname "$0")/lib.bash" "$1"
if grep -q -a -e __asan_init -e __tsan_init "$KELP"; then
  echo "SKIP: 2.2 Gb subject (sanitizer build)"; exit 77
fi
sys_py=/usr/bin/python3
[ -x "$sys_py" ] || { echo "SKIP: python3 is not installed"; exit 77; }

# Query: 3000 random letters. Subject: big1 = 2.1e9 N; big2 = 1e8 N, 1000 N,
# query letters 500..579, 1000 N; big3 = 500 N, the reverse complement of
# query letters 2000..2069, 500 N. Lines of 100 letters.
"$sys_py" - <<'PY'
import lzma, random
random.seed(20)
q = ''.join(random.choice('ACGT') for _ in range(3000))
open('q.fa', 'w').write('>q\n' + '\n'.join(q[i:i + 60] for i in range(0, 3000, 60)) + '\n')
rc = q[2000:2070][::-1].translate(str.maketrans('ACGT', 'TGCA'))
block = lzma.compress(('N' * 100 + '\n').encode() * 1000000, preset=0)
with open('s.fa.xz', 'wb') as f:
    f.write(lzma.compress(b'>big1\n', preset=0))
    for _ in range(21):
        f.write(block)
    f.write(lzma.compress(b'>big2\n', preset=0))
    f.write(block)
    tail = ('N' * 1000 + q[500:580] + 'N' * 1000 + '\n>big3 planted\n' + 'N' * 500 + rc +
            'N' * 500 + '\n')
    f.write(lzma.compress(tail.encode(), preset=0))
PY

# With the scores fixed (a full matrix given: 5 per match, never adjusted
# to the composition) and
# lambda and K given, E = m K n exp(-lambda S) and bits = (lambda S - ln K)
# / ln 2, with m = 3000 and n = 2200003150 letters.
"$sys_py" - >expect.txt <<'PY'
import math
lam, K, m, n = 0.2, 0.1, 3000.0, 2200003150.0
for S in (400, 350):
    print('%.2g %.3g' % (((m * K) * n) * math.exp(-lam * S), (lam * S - math.log(K)) / math.log(2.0)))
PY
read -r E1 B1 E2 B2 < <(tr '\n' ' ' <expect.txt)
opts=(-C 5,-4,-3,-4,-4,5,-4,-3,-3,-4,5,-4,-4,-3,-4,5 -L 0.2,0.1)

begin_case "tabular form past 2^31 letters"
kelp_run "${opts[@]}" -d 2 q.fa s.fa.xz
expect_status 0
{
  printf '# Fields: Query id, Subject id, %% identity, alignment length, mismatches, gap openings, q. start, q. end, s. start, s. end, e-value, bit score\n'
  printf 'q\tbig2\t100.00\t80\t0\t0\t501\t580\t100001001\t100001080\t%s\t%s\n' "$E1" "$B1"
  printf 'q\tbig3_planted\t100.00\t70\t0\t0\t2001\t2070\t570\t501\t%s\t%s\n' "$E2" "$B2"
} | expect_stdout
expect_stderr_has '  second DNA file : "s.fa.xz"  3 chunk(s), (overall size : 2200003150 bp,  GC: '
end_case

begin_case "PSL past 2^31 letters"
kelp_run "${opts[@]}" -d 5 q.fa s.fa.xz
expect_status 0
{
  printf 'track name="q" description="empty"\n'
  printf '80\t0\t0\t0\t0\t0\t0\t0\t+\tq\t3000\t500\t580\tbig2\t100002080\t100001000\t100001080\t1\t80,\t500,\t100001000,\n'
  printf '70\t0\t0\t0\t0\t0\t0\t0\t-\tq\t3000\t2000\t2070\tbig3_planted\t1070\t500\t570\t1\t70,\t930,\t500,\n'
} | expect_stdout
end_case

begin_case "PAF past 2^31 letters"
kelp_run "${opts[@]}" -d 6 q.fa s.fa.xz
expect_status 0
{
  printf 'q\t3000\t500\t580\t+\tbig2\t100002080\t100001000\t100001080\t80\t80\t255\tNM:i:0\tAS:i:400\tZE:f:%s\tcg:Z:80M\n' "$E1"
  printf 'q\t3000\t2000\t2070\t-\tbig3\t1070\t500\t570\t70\t70\t255\tNM:i:0\tAS:i:350\tZE:f:%s\tcg:Z:70M\n' "$E2"
} | expect_stdout
end_case

finish
