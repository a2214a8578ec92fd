// The usage screen and the argument loop.
#include "cli/options.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cli/plan.h"
#include "core/fail.h"
#include "core/outfile.h"
#include "core/params.h"
#include "core/progress.h"
#include "index/seeds.h"
#include "report/bam.h"
#include "report/sort.h"
#include "seq/fasta.h"

namespace {

// Callers pass the result on as quoted(x).c_str(). The temporary string lives until the end of the
// full expression, so the pointer is good for the whole call but must not be stored for later use.
std::string quoted(const char* s) { return std::string("\"") + s + "\""; }

// The message reaches FatalArgumentError in three pieces that close the quotes around the option:
// for -d and " found without argument" they read "-d" found without argument. That is why `text`
// begins with a space. `detail` goes to the fourth parameter, which is printed just once, under
// the usage screen.
[[noreturn]] void option_error(const char* option, const char* text, const std::string& detail = "") {
  FatalArgumentError("\"", option, (std::string("\"") + text).c_str(), detail.c_str());
}

// The accepted values, as the last line of a range error gives them.
std::string int_range(long min, long max) {
  // Two 64-bit values take at most 20 characters each, which with the separators and the final
  // zero makes 46, so nothing is cut. The leading space separates the range from the message it is
  // appended to.
  char text[64];
  std::snprintf(text, sizeof text, " %ld to %ld", min, max);
  return text;
}
std::string real_range(double min, double max) {
  char text[64];
  // %g keeps wide bounds short: 1e-9 and 1e9 give " 1e-09 to 1e+09".
  std::snprintf(text, sizeof text, " %g to %g", min, max);
  return text;
}
std::string pair_range(long min1, long max1, long min2, long max2) {
  // Equal ranges are named once: -G gives " -100000 to 100000 each". No space follows " and" below
  // because int_range starts with one.
  if (min1 == min2 && max1 == max2) return int_range(min1, max1) + " each";
  return int_range(min1, max1) + " and" + int_range(min2, max2);
}
// The system's reason for the failure that set errno.
std::string reason(int err) { return std::string(": ") + std::strerror(err); }

// An integer value within [min, max]; `accepted` names the values the
// option takes when they are not the whole range.
void read_int(int argc, char** argv, int* index, int32_t* target, int32_t min, int32_t max,
              const std::string& accepted);

// The figures shown as defaults are read from the globals at the moment of the call.
// InitParameters has to run before, and options already read show through: after -X 50, a later -h
// prints 50.
void write_usage(FILE* f) {
  // The fixed parts go through fputs, where a percent sign stands for itself, as in "% id". The
  // parts that print a value go through fprintf and have to double it, as the -a, -i and -m lines
  // do. Moving text from one kind to the other means changing its percent signs.
  std::fputs("*  usage:\n"
             "  kelp [options] { file.mfas | file1.mfas file2.mfas }\n"
             "      -h       display this Help screen\n"
             "      -d <int>    0 : Display alignment positions (kept for compatibility)\n"
             "                  1 : Display alignment positions + alignments + stats (default)\n"
             "                  2 : Display blast-like tabular output\n"
             "                  3 : Display light tabular output (better for post-processing)\n"
             "                  4 : Display BED file output\n"
             "                  5 : Display PSL file output\n"
             "                  6 : Display PAF file output\n"
             "                  7 : Display MAF file output\n"
             "                  8 : Display SVG dot plot output\n"
             "                  9 : Display BED12 file output\n"
             "                 10 : Display UCSC chain file output\n"
             "                 11 : Display SAM file output (BAM with -o name.bam)\n"
             "                 12 : Display comparison report (aligned letters, one-to-one identity, differences)\n"
             "      --net    with -d 10, the chains of a Net on the 2nd file: each of its letters in one block at most\n"
             "      -r <int>    0 : process forward (query) strand\n"
             "                  1 : process Reverse complement strand\n"
             "                  2 : process both forward and Reverse complement strands (default)\n"
             "      -o <str> Output file\n"
             "      -N       Name sequences by their identifier (header up to the first blank)\n"
             "      --soft-clip  SAM: soft clips, the whole query in every record (short queries)\n"
             "      --cs[=long]  PAF: cs difference tag (always in SAM); long: identical bases spelled\n"
             "      --eqx        PAF: CIGAR with =/X (as in SAM)\n"
             "      --mapq       PAF: mapping quality in column 12 (as in SAM) instead of 255\n"
             "      -l       mask Lowercase regions (seed algorithm only)\n"
             "      -R       mask tandem Repeats found by their model (seed algorithm only)\n"
             "      -s <int> Sort according to\n"
             "                  0 : alignment scores\n"
             "                  1 : entropy\n"
             "                  2 : mutual information (experimental)\n"
             "                  3 : both entropy and score\n"
             "                  4 : positions on the 1st file\n"
             "                  5 : positions on the 2nd file\n"
             "                  6 : alignment % id\n"
             "                  7 : 1st file sequence % id\n"
             "                  8 : 2nd file sequence % id\n"
             "                  10-18 : (0-8) + sort by first fasta chunks first\n"
             "                  20-28 : (0-8) + sort by second fasta chunks first\n"
             "                  30-38 : (0-8) + sort by both first/second chunks first\n"
             "                  40-48 : (10-18) + sort chunk results with (0-8) criterion (first fasta file)\n"
             "                  50-58 : (20-28) + sort chunk results with (0-8) criterion (second fasta file)\n"
             "                  60-68 : (30-38) + sort chunk results with (0-8) criterion (first fasta file)\n"
             "                  70-75 : (30-38) + sort chunk results with (0-8) criterion (second fasta file)\n"
             "                  80-85 : (30-38) + sort chunk results with (0-8) criterion (both fasta files)\n"
             "      -v       display the current Version\n"
             "      -q       Quiet : no progress dots, stage texts nor run summary\n"
             "      -P <int> number of Processing threads (default: the available cores, at most 64)\n"
             "      --memory <size> Memory budget, e.g. 16G (K, M, G, T; default: 3/4 of what kelp may use)\n"
             "      --plan   print the memory Plan (JSON) and exit without searching\n"
             "      -x <str> preset: genome (-g -R -l -p auto -O 2147483647),\n"
             "               near (genome with -m 20 -i 4), distant (-g -R -M 5 -X 50 -m 36 -i 8\n"
             "               -p ##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##),\n"
             "               or draft (near without -l, with -B query)\n",
             f);
  const char* blank = "                                                                               \n";
  std::fputs(blank, f);
  std::fprintf(f, "      -M <int> select a scoring Matrix (default %ld):\n", (long)gp_matrix);
  std::fputs("               [Match,Transversion,Transition],(Gopen,Gext)\n", f);
  for (int m = 0; m < kScoringSetCount; ++m) {
    const int32_t* r = kScoringSets[m];
    // Sets are printed two to a row: an even m starts with the indent, an odd one with two blanks.
    // Column 3 is left out of the display although ReadScoringSetOption copies it to gp_costs[3];
    // columns 4 and 5 are the gap costs.
    std::fprintf(f, "%s%2ld : [%3ld,%3ld,%3ld],(%3ld,%3ld)", m % 2 == 0 ? "               " : "  ",
                 (long)m, (long)r[0], (long)r[1], (long)r[2], (long)r[4], (long)r[5]);
    // The second condition ends the row when the number of sets is odd and the last one stands
    // alone.
    if (m % 2 == 1 || m == kScoringSetCount - 1) std::fputc('\n', f);
  }
  std::fputs("      -C <int>[,<int>[,<int>[,<int>]]]\n"
             "               reset match/mismatch/transistion/other Costs (penalties)\n"
             "               you can also give the 16 values of matrix (ACGT order)\n"
             "      -G <int>,<int> reset Gap opening/extension penalties\n"
             "      -L <real>,<real> reset Lambda and K parameters of Gumbel law\n"
             "      -g       estimate lambda and K for Gapped alignments (ignored with -L)\n"
             "      --rescore score each alignment by the columns it shows (joined ones too)\n",
             f);
  std::fprintf(f, "      -X <int>  Xdrop threshold score (default %ld)\n", (long)gp_xdrop);
  std::fprintf(f, "      -E <int>  E-value threshold (default %1.2g)\n", gp_expectation);
  std::fprintf(f,
               "      -e <real> low complexity filter :\n"
               "                minimal allowed Entropy of trinucleotide distribution\n"
               "                ranging between 0 (no filter) and 6 (default %1.2f)\n",
               gp_entropy);
  std::fputs(blank, f);
  std::fprintf(f, "      -O <int> limit number of Output alignments (default %ld)\n", (long)gp_nbO);
  std::fputs("      -u       keep Unique alignments: drop those inside a better one\n"
             "      -B <str> keep the Best placement of each region : query, both (query and subject)\n"
             "               or one (one-to-one : alignments cut so that no letter is in two)\n"
             "      --min-identity <real> drop alignments below this % of matches among their columns\n"
             "      --min-length <int> drop alignments of fewer columns\n",
             f);
  // A gp_nbs_first of 0 means that no range is selected, since ReadChunkOption accepts range ends
  // from 1 upwards only. The single number gp_nbs is then the one in force.
  if (gp_nbs_first != 0)
    std::fprintf(f, "      -S <int> Select sequence from the first multi-fasta file (default %ld-%ld)\n",
                 (long)gp_nbs_first, (long)gp_nbs_last);
  else
    std::fprintf(f, "      -S <int> Select sequence from the first multi-fasta file (default %ld)\n",
                 (long)gp_nbs);
  std::fputs("                 * use 0 to select the full first multi-fasta file\n"
             "                 * use <int>-<int> to select a range of sequences (e.g. 3-5)\n"
             "      -T <int> forbid aligning too close regions (e.g. Tandem repeats)\n",
             f);
  std::fprintf(f, "               valid for single sequence comparison only (default %ld bp)\n",
               (long)gp_tandems);
  std::fputs(blank, f);
  std::fprintf(f,
               "      -p <str> seed Pattern(s)\n"
               "                 * use '#' for match\n"
               "                 * use '@' for match or transition\n"
               "                 * use '-' or '_' for joker\n"
               "                 * use ',' for seed separator (max: %d seeds)\n"
               "                 * use auto to fit the seeds to the sizes compared\n"
               "                 - example with one seed :\n"
               "                    kelp file.fas -p  \"#@#--##--#-##@#\"\n"
               "                 - example with two complementary seeds :\n"
               "                    kelp file.fas -p \"##-#-#@#-##@-##,##@#--@--##-#--###\"\n"
               "                 (default  \"",
               KELP_MAX_SEEDS);
  for (int32_t s = 0; s < gp_seed_count; ++s) {
    if (s > 0) std::fputc(',', f);
    if (gp_motif[s]) std::fputs(gp_motif[s], f);
  }
  std::fputs("\")\n", f);
  std::fprintf(f,
               "      -c <int> seed hit Criterion : 1 or 2 seeds to consider a hit (default %ld)\n",
               (long)gp_hitcriterion);
  std::fputs(blank, f);
  std::fprintf(f,
               "      -t <real> Trim out over-represented seeds codes\n"
               "                ranging between 0.0 (no trim) and +inf (default %1.2g)\n",
               gp_trim);
  std::fprintf(f, "      -a <int> statistical tolerance Alpha (%%) (default %ld%%)\n",
               (long)gp_alpha);
  std::fprintf(f, "      -i <int> Indel rate (%%)                  (default %ld%%)\n",
               (long)gp_indels);
  std::fprintf(f, "      -m <int> Mutation rate (%%)               (default %ld%%)\n",
               (long)gp_mutations);
  std::fputs(blank, f);
  std::fprintf(f,
               "      -W <int>,<int> Window <min,max> range for post-processing and grouping\n"
               "                     alignments (default <%ld,%ld>)\n",
               (long)gp_win_min, (long)gp_win_max);
  std::fprintf(f,
               "      -w <real> Window size coefficient for post-processing and grouping\n"
               "                alignments (default %g)\n"
               "                NOTE : -w 0 disables post-processing\n",
               gp_window);
}

// The value argument of `option`, or the "found without ..." error.
const char* next_argument(int argc, char** argv, int* index, const char* missing) {
  const char* option = argv[*index];
  // The test comes before the index moves, so `option` and the index still agree when the error is
  // raised. The next argument is taken whatever it looks like, even with a leading '-', because
  // negative numbers are valid values, as in "-G -16,-4". On return the index stands on the value,
  // and the caller's loop steps past it.
  if (*index + 1 >= argc) option_error(option, missing);
  *index += 1;
  return argv[*index];
}

// Decimal integer as strtol reads it: white space, sign, digits up to the
// first other character, which `end` receives. A value beyond `long` is
// clamped and reported as overflow.
enum class LongRead { NoDigit, Overflow, Ok };

LongRead read_long(const char* text, long* value, const char** end) {
  char* e = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an ERANGE left by an
  // earlier call would be taken for an overflow of this value.
  errno = 0;
  *value = std::strtol(text, &e, 10);
  *end = e;
  // Without any digit strtol returns 0 and leaves the end pointer at the start of the text. This
  // comparison is what tells "abc" from a real "0".
  if (e == text) return LongRead::NoDigit;
  return errno == ERANGE ? LongRead::Overflow : LongRead::Ok;
}

bool in_range(double v, double min, double max) { return v >= min && v <= max; }  // NaN fails

// Reads a comma-separated list of 1 to 4 costs, or the 16 cells of a full matrix. Short lists are
// brought to the expected signs first and completed afterwards, so that the copied costs already
// have the right sign. Example: "-C 5,4" turns the 4 into -4 and then copies it, giving
// 5,-4,-4,-4; "-C 3" gives 3,-3,-3,-3.
void ReadCostsOption(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  const char* p = next_argument(argc, argv, index, " found without argument");
  int32_t values[16];
  int n = 0;
  for (;;) {
    // Tested before the read, so a 17th value is refused before it could be stored behind the end
    // of values[16].
    if (n == 16) FatalArgumentError(" -", quoted(option).c_str(), " has too many arguments");
    long v = 0;
    const char* end = nullptr;
    // The symmetric 32-bit range keeps every absolute value and negation
    // of a cost defined.
    if (read_long(p, &v, &end) != LongRead::Ok || v < -2147483647L || v > 2147483647L)
      option_error(option, " is not followed by a list of integers");
    values[n] = (int32_t)v;
    if (n < 4) gp_costs[n] = (int32_t)v;
    ++n;
    // The first character that is not a comma ends the list. A comma must be followed by another
    // number: in "5," the next read finds no digit and the option is refused.
    if (*end != ',') break;
    p = end + 1;
  }
  if (n == 16) {
    // A full matrix goes straight to FillFullMatrix and skips the sign rules and the completion
    // below. gp_user_matrix records it; a later -M or shorter -C sets the flag back to 0 and fills
    // the matrix from gp_costs again, so the last of these options wins.
    FillFullMatrix(values);
    gp_user_matrix = 1;
    return;
  }
  // Reached with any count but 16, so this refuses 5 to 15 values, which are neither a list of
  // costs nor a matrix.
  if (n > 4) FatalArgumentError(" -", quoted(option).c_str(), " has an incorrect number of arguments");
  // "-C -3" becomes 3 here. The step must precede the completion for n == 1, which takes the
  // mismatch costs as the negated match cost.
  if (gp_costs[0] < 0) {
    warning("match costs are converted into positive value");
    gp_costs[0] = -gp_costs[0];
  }
  if (gp_costs[1] > 0 || gp_costs[2] > 0 || gp_costs[3] > 0) {
    warning("mismatch costs (transition/transversion/other) are converted into negative values");
    for (int i = 1; i < 4; ++i)
      if (gp_costs[i] > 0) gp_costs[i] = -gp_costs[i];
  }
  gp_user_matrix = 0;
  if (n == 1) gp_costs[1] = gp_costs[2] = gp_costs[3] = -gp_costs[0];
  if (n == 2) gp_costs[2] = gp_costs[3] = gp_costs[1];
  // With three values the fourth cost follows gp_costs[1], not the value given last: "-C 5,-4,-3"
  // ends as 5,-4,-3,-4.
  if (n == 3) gp_costs[3] = gp_costs[1];
  FillSubstitutionMatrix();
}

void ReadLambdaOption(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  const char* text = next_argument(argc, argv, index, " found without argument");
  char* end = nullptr;
  const double lambda = std::strtod(text, &end);
  // The comma has to follow the first number directly, and the second strtod runs only if it does,
  // so end + 1 stays inside the argument. For "0.2,0.05" the first read stops at the comma and the
  // second starts at "0.05". Text after the second number is ignored.
  bool ok = end != text && *end == ',';
  double k = 0.0;
  if (ok) {
    const char* second = end + 1;
    k = std::strtod(second, &end);
    ok = end != second;
  }
  if (!ok) option_error(option, " is not followed by an <real>,<real>");
  // The lower bound of 1e-9 keeps both parameters strictly positive, and in_range also turns away
  // a NaN, which strtod accepts as text. The globals are set only after both values have passed.
  if (!in_range(lambda, 1e-9, 1e9) || !in_range(k, 1e-9, 1e9))
    option_error(option, " is followed by integers outside the range", real_range(1e-9, 1e9) + " each");
  gp_lambda = lambda;
  gp_k = k;
}

// The code packs two choices: the units digit picks the criterion, the tens digit the grouping
// mode. For 42, gp_sort_mode is 4, the sort key is entry 2 of the criterion table and the group
// key is entry 4 of the group table.
void ReadSortOption(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  int32_t code = 0;
  const std::string accepted = " 0 to 8, 10 to 18, ..., 80 to 88";
  read_int(argc, argv, index, &code, 0, 89, accepted);
  // The bound of 89 above still lets through 9, 19 and so on up to 89, whose units digit names no
  // criterion. They are refused here, before that digit is used as an index.
  if (code % 10 == 9) option_error(option, " is followed by integers outside the range", accepted);
  gp_sort = code;
  gp_sort_mode = code / 10;
  gp_sort_key = sort_criterion_keys[code % 10];
  gp_group_key = sort_group_keys[gp_sort_mode];
}

// The file named by -o is checked where the option stands, by creating it at
// once (a regular file as a temporary file beside it, the target untouched),
// but a file written in place is emptied only when every input name is
// known: "-o x.fa x.fa" must not destroy its own input. A later -o replaces
// it without a trace.
void ReadOutputOption(int argc, char** argv, int* index) {
  const char* name = next_argument(argc, argv, index, " found without filename");
  FILE* f = OpenResultsFile(name);
  if (!f) {
    // The reason is turned into text before anything else runs, since building the other arguments
    // could change errno.
    const std::string why = reason(errno);
    FatalArgumentError("Can't create file ", quoted(name).c_str(), "", why.c_str());
  }
  gp_output = f;
  // Only the pointer into the argument vector is kept, so that vector has to outlive every use of
  // the name.
  gp_output_name = name;
}

// A lone "-" names standard input; ParseArguments sends it to AddFileName rather than to the
// option table.
bool is_stdin_name(const char* name) { return std::strcmp(name, "-") == 0; }

// Compares device and inode, so links and different spellings of one path are recognised. For a
// file written in place o.f is the target itself and its descriptor is asked; otherwise o.f is the
// temporary file, and the target has to be looked up by path. A target that does not exist yet
// matches no input, and the test for a regular file lets a terminal or /dev/null be both input and
// output.
bool same_file(const ResultsFile& o, const char* name) {
  struct stat a, b;
  const bool known = o.direct ? fstat(fileno(o.f), &a) == 0 : stat(o.target, &a) == 0;
  return known && stat(name, &b) == 0 && S_ISREG(a.st_mode) && a.st_dev == b.st_dev &&
         a.st_ino == b.st_ino;
}

// `refuse_inputs` false (-h, -v end the run here): an output that is an
// input is left as it is instead of refused, and the others are emptied at
// once, since no results will replace them.
void EmptyOutputFiles(bool refuse_inputs) {
  for (int i = 0; i < ResultsFileCount(); ++i) {
    const ResultsFile o = ResultsFileAt(i);
    bool input = false;
    // Standard input is skipped because "-" is not a path that stat could compare.
    for (int32_t j = 0; j < gp_nbfiles; ++j)
      input = input || (!is_stdin_name(gp_filename[j]) && same_file(o, gp_filename[j]));
    if (input && refuse_inputs)
      FatalArgumentError("output file ", quoted(o.target).c_str(), " is also an input file");
    // An output that is an input gets here only under -h or -v and is left alone. When the run
    // goes on, a target that has a temporary file is also passed over, since its content stays
    // until results replace it. What remains is a file written in place, or any other output of a
    // run that ends here.
    if (input || (!o.direct && refuse_inputs)) continue;
    struct stat st;
    bool emptied = true;
    // Here the target was not opened by OpenResultsFile, so it is created or cut to zero length by
    // path. A failing close counts as a failure too.
    if (!o.direct) {
      const int fd = open(o.target, O_WRONLY | O_CREAT | O_TRUNC, 0666);
      emptied = fd >= 0 && close(fd) == 0;
    } else if (fstat(fileno(o.f), &st) == 0 && S_ISREG(st.st_mode)) {
      // Only regular files are cut; for a pipe or a terminal `emptied` keeps its initial true and
      // no error is raised.
      emptied = ftruncate(fileno(o.f), 0) == 0;
    }
    if (!emptied) {
      const std::string why = reason(errno);
      FatalArgumentError("Can't create file ", quoted(o.target).c_str(), "", why.c_str());
    }
  }
}

// -S N keeps its integer reading (text after the digits is ignored); digits,
// '-' and a digit start a range A-B, which must then end the argument.
void ReadChunkOption(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  // The argument is looked at without moving the index, so that ReadIntArgument can still start
  // from the option when the value turns out to be a plain number. With no argument `text` is
  // null, the NoDigit result stops the test below before `end` is dereferenced, and
  // ReadIntArgument reports the missing value.
  const char* text = *index + 1 < argc ? argv[*index + 1] : nullptr;
  long a = 0, b = 0;
  const char* end = nullptr;
  const LongRead ra = text ? read_long(text, &a, &end) : LongRead::NoDigit;
  // For "3-5" the first read gives 3 and stops at '-', so a range follows. For "7" it stops at the
  // end of the text, and for "-3" the sign belongs to the number, so both go to the integer
  // reading, which refuses -3 as below 0.
  if (ra == LongRead::NoDigit || *end != '-') {
    ReadIntArgument(argc, argv, index, &gp_nbs, 0, 2147483647);
    // The two forms exclude each other: each clears what the other sets, so that the last -S on
    // the command line decides alone.
    gp_nbs_first = gp_nbs_last = 0;
    return;
  }
  *index += 1;
  const char* second = end + 1;
  // strtol would also accept blanks or a sign here, so "3--5" and "3- 5" are turned away by asking
  // for a digit first.
  const bool digit = *second >= '0' && *second <= '9';
  const LongRead rb = digit ? read_long(second, &b, &end) : LongRead::NoDigit;
  if (rb == LongRead::NoDigit || *end != '\0') option_error(option, " is not followed by an <int>-<int>");
  // The overflow results are tested on their own because a clamped value need not exceed the
  // bound: where long has 32 bits, it is clamped to exactly 2147483647.
  if (ra == LongRead::Overflow || rb == LongRead::Overflow || a < 1 || a > 2147483647L || b < 1 ||
      b > 2147483647L)
    option_error(option, " is followed by integers  outside the range",
                 pair_range(1, 2147483647L, 1, 2147483647L));
  gp_nbs = 0;
  gp_nbs_first = (int32_t)a;
  gp_nbs_last = (int32_t)b;
}

// The word has to match exactly; a prefix or another letter case ends in the error. The numbers 1,
// 2 and 3 stand for query, both and one in gp_best.
void ReadBestOption(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  const char* value = next_argument(argc, argv, index, " found without argument");
  if (std::strcmp(value, "query") == 0)
    gp_best = 1;
  else if (std::strcmp(value, "both") == 0)
    gp_best = 2;
  else if (std::strcmp(value, "one") == 0)
    gp_best = 3;
  else
    option_error(option, " is not followed by query, both or one");
}

// A scoring set brings its gap costs with it, so -M overwrites an earlier -C or -G, while one
// given after -M changes the chosen set. "-G 16,4 -M 2" therefore ends with the gap costs of set
// 2.
void ReadScoringSetOption(int argc, char** argv, int* index) {
  int32_t m = 0;
  ReadIntArgument(argc, argv, index, &m, 0, kScoringSetCount - 1);
  gp_matrix = m;
  for (int i = 0; i < 4; ++i) gp_costs[i] = kScoringSets[m][i];
  gp_gap_open = kScoringSets[m][4];
  gp_gap_extend = kScoringSets[m][5];
  gp_user_matrix = 0;
  FillSubstitutionMatrix();
}

// Penalties may be given with either sign and end up zero or negative: "-G 16,4" and "-G -16,-4"
// both store -16 and -4, the first with a warning. The two values are handled separately, so a
// mixed pair has just its positive member changed.
void ReadGapsOption(int argc, char** argv, int* index) {
  ReadIntPairArgument(argc, argv, index, &gp_gap_open, -100000, 100000, &gp_gap_extend, -100000,
                      100000);
  if (gp_gap_open > 0 || gp_gap_extend > 0) {
    warning("gaps costs are converted into negative values");
    if (gp_gap_open > 0) gp_gap_open = -gp_gap_open;
    if (gp_gap_extend > 0) gp_gap_extend = -gp_gap_extend;
  }
}

void AddFileName(const char* name) {
  // This must come first, because gp_nbfiles is used below as the index of the slot to fill.
  if (gp_nbfiles == 2) FatalArgumentError("Too many files : ", quoted(name).c_str(), " is the third one ...");
  // A longer name would have to be cut, and a cut name is another file.
  if (std::strlen(name) >= (size_t)KELP_FILENAME_MAX)
    FatalArgumentError("File name too long : more than 16383 characters", "", "");
  char* slot = gp_filename[gp_nbfiles];
  // The length test above leaves room for the final zero, which the + 1 copies. The slot is filled
  // before the checks, but the name counts only once gp_nbfiles rises; a check that fails ends the
  // run.
  std::memcpy(slot, name, std::strlen(name) + 1);
  if (is_stdin_name(slot)) {
    // Standard input can be read once only (and is not opened here, which
    // would consume it).
    if (gp_nbfiles == 1 && is_stdin_name(gp_filename[0]))
      FatalArgumentError("Standard input ", quoted(slot).c_str(), " is given twice ...");
    gp_nbfiles += 1;
    return;
  }
  // The file is opened to find out now whether it can be read, and closed again at once; only the
  // name is kept.
  FILE* f = std::fopen(slot, "r");
  if (!f) {
    const std::string why = reason(errno);
    FatalArgumentError("Can't open file ", quoted(slot).c_str(), "", why.c_str());
  }
  // A directory opens as a stream but gives no letters.
  struct stat st;
  const bool directory = fstat(fileno(f), &st) == 0 && S_ISDIR(st.st_mode);
  std::fclose(f);
  // The open succeeded, so errno holds no reason for this refusal and EISDIR is named directly.
  if (directory) FatalArgumentError("Can't open file ", quoted(slot).c_str(), "", reason(EISDIR).c_str());
  gp_nbfiles += 1;
}

// kOptions maps the spellings to these values and ApplyOption acts on them in a switch without a
// default. A new option therefore needs a value here, a row in the table and a case in the switch,
// plus its lines in write_usage.
enum class Opt {
  Help, Display, Reverse, Lowercase, Sort, Output, Tandems, NbO, Nbs, Matrix, Costs, Gaps, Xdrop,
  Expectation, Lambda, Windows, Window, Pattern, HitCriterion, Entropy, Trim, Version, Mutations,
  Alpha, Indels, Quiet, GappedStats, Unique, Best, Ids, Threads,
  MaskRepeats, Preset, MinIdentity, MinLength, Net, Rescore, SoftClip, Cs, CsLong, Eqx, Mapq,
  Memory, Plan
};

struct OptionName {
  const char* short_name;
  const char* long_name;
  Opt opt;
};

// Both columns hold a string in every row, so find_option needs no null test; options without a
// letter repeat the long form. A second long name takes a second row, as --seeds does for -p. The
// "=long" of --cs is part of the name rather than a parsed value, so an "=" works only where a row
// spells it out.
const OptionName kOptions[] = {
    {"-h", "--help", Opt::Help},
    {"-d", "--display", Opt::Display},
    {"-r", "--reverse", Opt::Reverse},
    {"-l", "--lowercase", Opt::Lowercase},
    {"-s", "--sort", Opt::Sort},
    {"-o", "--output", Opt::Output},
    {"-T", "--Tandems", Opt::Tandems},
    {"-O", "--nbO", Opt::NbO},
    {"-S", "--nbs", Opt::Nbs},
    {"-M", "--Matrix", Opt::Matrix},
    {"-C", "--Costs", Opt::Costs},
    {"-G", "--Gaps", Opt::Gaps},
    {"-X", "--Xdrop", Opt::Xdrop},
    {"-E", "--Expectation", Opt::Expectation},
    {"-L", "--Lambda", Opt::Lambda},
    {"-W", "--Windows", Opt::Windows},
    {"-w", "--window", Opt::Window},
    {"-p", "--pattern", Opt::Pattern},
    {"-p", "--seeds", Opt::Pattern},
    {"-c", "--hitcriterion", Opt::HitCriterion},
    {"-e", "--entropy", Opt::Entropy},
    {"-t", "--trim", Opt::Trim},
    {"-v", "--version", Opt::Version},
    {"-m", "--mutations", Opt::Mutations},
    {"-a", "--alpha", Opt::Alpha},
    {"-i", "--indels", Opt::Indels},
    {"-q", "--quiet", Opt::Quiet},
    {"-g", "--gapped-stats", Opt::GappedStats},
    {"-u", "--unique", Opt::Unique},
    {"-B", "--best", Opt::Best},
    {"-N", "--ids", Opt::Ids},
    {"-P", "--threads", Opt::Threads},
    {"-R", "--mask-repeats", Opt::MaskRepeats},
    {"-x", "--preset", Opt::Preset},
    // Long forms only: the short letters are spent.
    {"--min-identity", "--min-identity", Opt::MinIdentity},
    {"--min-length", "--min-length", Opt::MinLength},
    {"--net", "--net", Opt::Net},
    {"--rescore", "--rescore", Opt::Rescore},
    {"--soft-clip", "--soft-clip", Opt::SoftClip},
    {"--cs", "--cs", Opt::Cs},
    {"--cs=short", "--cs=short", Opt::Cs},
    {"--cs=long", "--cs=long", Opt::CsLong},
    {"--eqx", "--eqx", Opt::Eqx},
    {"--mapq", "--mapq", Opt::Mapq},
    {"--memory", "--memory", Opt::Memory},
    {"--plan", "--plan", Opt::Plan},
};

// Only a full, case-sensitive match counts: -T and -t are different options, and neither "-lR" nor
// a shortened long name is found. The result points into the static table, or is null for an
// unknown name.
const OptionName* find_option(const char* arg) {
  for (const OptionName& o : kOptions)
    if (std::strcmp(arg, o.short_name) == 0 || std::strcmp(arg, o.long_name) == 0) return &o;
  return nullptr;
}

// Option sets for the common jobs, applied where -x stands so that later
// options override them.
struct Preset {
  const char* name;
  // There is room for 15 strings and the closing null, at which ApplyPreset stops. The longest
  // list now, that of draft, has 12.
  const char* args[16];  // null-terminated
};
const Preset kPresets[] = {
    // Genome releases come soft-masked: their interspersed repeats must not
    // seed. Genome runs hold every alignment rather than raise the threshold.
    {"genome", {"-g", "-R", "-l", "-p", "auto", "-O", "2147483647", nullptr}},
    // Strains, species of a genus, great apes: lower rates need fewer seeds
    // on large pairs; 20 and 4 keep what -x genome finds up to 20 % and 4 %.
    {"near", {"-g", "-R", "-l", "-p", "auto", "-O", "2147483647", "-m", "20", "-i", "4", nullptr}},
    // Distant homology: four seeds of 21 bits find more of it than two of 18
    // and chain fewer random hits; their '@' positions take the transitions
    // that scoring set 5 counts on, two seeds of nearly all '#' keep the
    // pairs where transversions are as common.
    {"distant",
     {"-g", "-R", "-M", "5", "-X", "50", "-m", "36", "-i", "8", "-p",
      "##@#@#@@#@--###,#@@#@@#@##--##-#,###@####-##-#,#@-##-##--###-##", nullptr}},
    // A draft assembly (upper case) placed on a soft-masked genome: near
    // without -l, since contigs lying in repeats have no other seeds (300
    // of 300 placed on a 338 Mb piece of the simulated genome, against 56 %
    // of the whole draft with -l), and the best placement of each region.
    {"draft", {"-g", "-R", "-p", "auto", "-O", "2147483647", "-m", "20", "-i", "4", "-B", "query", nullptr}},
};

void ApplyOption(Opt opt, int argc, char** argv, int* i);

// Replays the preset as a small command line of its own through ApplyOption, so its values pass
// the same checks as typed ones. Since this happens where -x stands, "-x near -m 30" ends with a
// mutation rate of 30, but "-m 30 -x near" with 20.
void ApplyPreset(int argc, char** argv, int* index) {
  const char* option = argv[*index];
  const char* name = next_argument(argc, argv, index, " found without argument");
  for (const Preset& p : kPresets) {
    if (std::strcmp(name, p.name) != 0) continue;
    // Slot 0 holds the -x option itself, in the place of the program name, so the loop starts at 1
    // as in ParseArguments. The casts only fit the char** parameter; the strings are literals and
    // must not be written to.
    std::vector<char*> args{const_cast<char*>(option)};
    for (const char* const* a = p.args; *a; ++a) args.push_back(const_cast<char*>(*a));
    // ApplyOption moves j onto the value it consumes: from "-m" it goes to "20", and the loop then
    // steps to "-i". The result of find_option is dereferenced at once, so each option name in
    // kPresets must also stand in kOptions.
    for (int j = 1; j < (int)args.size(); ++j) ApplyOption(find_option(args[j])->opt, (int)args.size(), args.data(), &j);
    return;
  }
  std::string names;
  for (const Preset& p : kPresets) names += std::string(names.empty() ? "" : ", ") + p.name;
  option_error(option, (" is followed by an unknown preset " + quoted(name) + " (presets: " + names + ")").c_str());
}

// On entry *i is the position of the option; on return it is that of the last argument used, which
// is the option itself for a plain flag. Values go straight into the globals, so a repeated option
// replaces the earlier value.
void ApplyOption(Opt opt, int argc, char** argv, int* i) {
  switch (opt) {
    case Opt::Help:
      // The run ends within this case: options after -h are not read, and their errors are not
      // reported. The outputs named before it are dealt with first, because a failure there must
      // still be able to end the run with an error instead of status 0.
      EmptyOutputFiles(false);
      write_usage(stderr);
      exit_flushed(0);
    case Opt::Display: ReadIntArgument(argc, argv, i, &gp_display, 0, 12); break;
    case Opt::Reverse: ReadIntArgument(argc, argv, i, &gp_reverse, 0, 2); break;
    // Like the other plain flags this can only be switched on. No later option undoes the -l of a
    // preset, so a preset that must not mask has to leave it out.
    case Opt::Lowercase: gp_lowercase = 1; break;
    case Opt::Sort: ReadSortOption(argc, argv, i); break;
    case Opt::Output: ReadOutputOption(argc, argv, i); break;
    case Opt::Tandems: ReadIntArgument(argc, argv, i, &gp_tandems, 0, 2147483647); break;
    case Opt::NbO: ReadIntArgument(argc, argv, i, &gp_nbO, 1, 2147483647); break;
    case Opt::Nbs: ReadChunkOption(argc, argv, i); break;
    case Opt::Matrix: ReadScoringSetOption(argc, argv, i); break;
    case Opt::Costs: ReadCostsOption(argc, argv, i); break;
    case Opt::Gaps: ReadGapsOption(argc, argv, i); break;
    case Opt::Xdrop: ReadIntArgument(argc, argv, i, &gp_xdrop, 0, 100); break;
    case Opt::Expectation: ReadRealArgument(argc, argv, i, &gp_expectation, 1e-100, 1e10); break;
    case Opt::Lambda: ReadLambdaOption(argc, argv, i); break;
    case Opt::Windows:
      ReadIntPairArgument(argc, argv, i, &gp_win_min, 0, 2147483647, &gp_win_max, 0, 2147483647);
      break;
    case Opt::Window: ReadRealArgument(argc, argv, i, &gp_window, 0.0, 1e16); break;
    case Opt::Pattern: {
      // `value` is null when -p is the last argument. ParsePatternOption reports trouble as text,
      // and the index moves onto the value only after that text has proved empty.
      const char* value = *i + 1 < argc ? argv[*i + 1] : nullptr;
      const std::string error = ParsePatternOption(argv[*i], value);
      if (!error.empty()) FatalArgumentError(error.c_str(), "", "");
      *i += 1;
      break;
    }
    case Opt::HitCriterion: ReadIntArgument(argc, argv, i, &gp_hitcriterion, 1, 2); break;
    case Opt::Entropy: ReadRealArgument(argc, argv, i, &gp_entropy, 0.0, 6.0); break;
    case Opt::Trim: ReadRealArgument(argc, argv, i, &gp_trim, 0.0, 1e100); break;
    case Opt::Version:
      EmptyOutputFiles(false);
      std::fprintf(stderr, "version %s\n", KELP_VERSION);
      exit_flushed(0);
    case Opt::Mutations: ReadIntArgument(argc, argv, i, &gp_mutations, 0, 99); break;
    case Opt::Alpha: ReadIntArgument(argc, argv, i, &gp_alpha, 1, 99); break;
    case Opt::Indels: ReadIntArgument(argc, argv, i, &gp_indels, 0, 100); break;
    case Opt::Quiet: gp_quiet = 1; break;
    case Opt::Ids: gp_ids = 1; break;
    case Opt::GappedStats: gp_gapped_stats = 1; break;
    case Opt::Unique: gp_unique = 1; break;
    case Opt::Best: ReadBestOption(argc, argv, i); break;
    // An explicit -P may go up to 256; the limit of 64 in the usage screen concerns the default,
    // which InitParameters takes from AvailableCores.
    case Opt::Threads: ReadIntArgument(argc, argv, i, &gp_threads, 1, 256); break;
    case Opt::MaskRepeats: gp_mask_repeats = 1; break;
    case Opt::Preset: ApplyPreset(argc, argv, i); break;
    case Opt::MinIdentity: ReadRealArgument(argc, argv, i, &gp_min_identity, 0.0, 100.0); break;
    case Opt::MinLength: ReadIntArgument(argc, argv, i, &gp_min_length, 0, 2147483647); break;
    case Opt::Net: gp_net = 1; break;
    case Opt::Rescore: gp_rescore = 1; break;
    case Opt::SoftClip: gp_soft_clip = 1; break;
    case Opt::Cs: gp_cs = 1; break;
    // Shares gp_cs with the short form, so the later of --cs and --cs=long decides.
    case Opt::CsLong: gp_cs = 2; break;
    case Opt::Eqx: gp_eqx = 1; break;
    case Opt::Mapq: gp_mapq = 1; break;
    case Opt::Memory: {
      // Saved before next_argument moves the index, since the error below has to name the option
      // and not its value.
      const char* option = argv[*i];
      const char* value = next_argument(argc, argv, i, " found without argument");
      if (!ParseMemorySize(value, &gp_memory))
        option_error(option, " is not followed by a memory size", " such as 16G, 800M or 1.5G (K, M, G, T: powers of 1024)");
      break;
    }
    case Opt::Plan: gp_plan = 1; break;
  }
}

}  // namespace

// Sets the defaults that the options then override, so it has to run before ParseArguments; called
// afterwards, it would undo -p and -P.
void InitParameters() {
  SetDefaultSeeds();
  // Allocated on the first call only; a repeated call refills the same table.
  if (!gp_substitution) gp_substitution = int_directtable(32, 32);
  FillSubstitutionMatrix();
  // The key functions live in the sort tables of another module, so they
  // are looked up here rather than in a static initialiser.
  gp_sort_key = sort_criterion_keys[gp_sort % 10];
  gp_group_key = sort_group_keys[gp_sort_mode];
  InitProgressLocks();
  gp_threads = AvailableCores();
}

// Reads the arguments from left to right, then makes the checks that depend on several options,
// and only then empties outputs and derives values. A new check that can refuse the command line
// belongs before EmptyOutputFiles, so that a refusal leaves the files as they were.
void ParseArguments(int argc, char** argv) {
  ResetResultsFiles();
  // Static because gp_command_line keeps a pointer into it after the return. The pointer is taken
  // once the last argument is appended, as a growing string may move its buffer. Arguments are
  // joined by single blanks without quotes, so one that contains a blank cannot be told from two.
  static std::string command_line;
  command_line.clear();
  for (int i = 0; i < argc; ++i) command_line += std::string(i ? " " : "") + argv[i];
  gp_command_line = command_line.c_str();
  gp_output_name = nullptr;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A lone "-" is a file name, and the test on arg[1] keeps it from being looked up as an
    // option. An empty argument also counts as a file name.
    if (arg[0] != '-' || arg[1] == '\0') {
      AddFileName(arg);
      continue;
    }
    const OptionName* found = find_option(arg);
    if (!found) option_error(arg, " is not a valid argument");
    // The address of the loop counter is passed, so the values an option consumes are skipped and
    // not taken for file names.
    ApplyOption(found->opt, argc, argv, &i);
  }
  if (gp_nbfiles == 0) FatalArgumentError("No file found", " ... ", "give at least one file ...");
  // Checked once every option is read: -d may come after --net.
  if (gp_net && gp_display != 10) option_error("--net", " is valid with -d 10 only");
  if (gp_display == 11 && bam_name(gp_output_name) && !bam_supported())
    FatalArgumentError("Can't write BAM file ", quoted(gp_output_name).c_str(),
                       " : this kelp was built without htslib");
  EmptyOutputFiles(true);
  // Codes 16 to 31 are the upper half of the 32 letter codes, the one that holds the lowercase
  // letters. Marking them here, after the loop, covers an -l from a preset as well as a typed one.
  if (gp_lowercase == 1)
    for (int c = 16; c < 32; ++c) not_indexable[c] = 1;
  // The percentages are turned into fractions once all options are read, because a later option
  // may still replace them: "-x near -m 30" yields 0.3 and not 0.2.
  gp_mutations_fraction = gp_mutations / 100.0;
  gp_indels_fraction = gp_indels / 100.0;
  gp_alpha_fraction = gp_alpha / 100.0;
}

void ShowUsage() {
  write_usage(stderr);
  // The same screen as -h but with exit status 1, so a caller can tell a missing command line from
  // a request for help.
  exit_flushed(1);
}

void FatalArgumentError(const char* text1, const char* text2, const char* text3) {
  FatalArgumentError(text1, text2, text3, "");
}

// The message once more under the usage screen, where a terminal leaves
// it, with `detail`: the accepted values or the system's reason.
void FatalArgumentError(const char* text1, const char* text2, const char* text3,
                        const char* detail) {
  DropResultsFiles();  // a refused command line leaves every -o file as it was
  // The first message carries no detail; the last one does. For "-d 99" the final line reads: "-d"
  // is followed by an integer outside the range 0 to 12.
  std::fprintf(stderr, "** ERROR:\n  %s%s%s\n", text1, text2, text3);
  write_usage(stderr);
  std::fprintf(stderr, "** ERROR: %s%s%s%s\n", text1, text2, text3, detail);
  exit_flushed(1);
}

namespace {
void read_int(int argc, char** argv, int* index, int32_t* target, int32_t min, int32_t max,
              const std::string& accepted) {
  const char* option = argv[*index];
  const char* text = next_argument(argc, argv, index, " found without argument");
  long v = 0;
  const char* end = nullptr;
  // The overflow result covers a long of 32 bits, the comparisons a wider one. Either way the cast
  // at the end keeps the value. Reading stops at the first character that is not a digit, so
  // "12abc" counts as 12.
  if (read_long(text, &v, &end) != LongRead::Ok || v < INT32_MIN || v > INT32_MAX)
    option_error(option, " is not followed by an integer or by an integer outside the range",
                 accepted);
  // Separate from the test above, so that a readable number outside the option's own bounds gets
  // its own message. *target is written only after both tests, and neither failure returns to the
  // caller.
  if (v < min || v > max) option_error(option, " is followed by an integer outside the range", accepted);
  *target = (int32_t)v;
}
}  // namespace

void ReadIntArgument(int argc, char** argv, int* index, int32_t* target, int32_t min, int32_t max) {
  read_int(argc, argv, index, target, min, max, int_range(min, max));
}

void ReadRealArgument(int argc, char** argv, int* index, double* target, double min, double max) {
  const char* option = argv[*index];
  const char* text = next_argument(argc, argv, index, " found without argument");
  errno = 0;
  const double v = std::strtod(text, nullptr);
  // ERANGE is raised for values too large for a double and may be raised for those too close to
  // zero, so this test must precede the range test, which would see only the substituted result.
  if (errno == ERANGE) option_error(option, " is not followed by a double");
  if (!in_range(v, min, max))
    option_error(option, " is followed by a double outside the range", real_range(min, max));
  *target = v;
}

void ReadIntPairArgument(int argc, char** argv, int* index, int32_t* target1, int32_t min1,
                         int32_t max1, int32_t* target2, int32_t min2, int32_t max2) {
  const char* option = argv[*index];
  const char* text = next_argument(argc, argv, index, " found without argument");
  long a = 0, b = 0;
  const char* end = nullptr;
  // A value too large for `long` reads as out of range, not as unreadable.
  bool ok = read_long(text, &a, &end) != LongRead::NoDigit && *end == ',';
  // Continues just behind the comma: for "16,4" the first read gives 16 and leaves `end` on the
  // comma, the second starts at "4". Characters after the second number are ignored.
  if (ok) ok = read_long(end + 1, &b, &end) != LongRead::NoDigit;
  if (!ok) option_error(option, " is not followed by an <int>,<int>");
  // Both values are tested before either target is written, so the pair changes as a whole or not
  // at all.
  if (a < min1 || a > max1 || b < min2 || b > max2)
    option_error(option, " is followed by integers  outside the range", pair_range(min1, max1, min2, max2));
  *target1 = (int32_t)a;
  *target2 = (int32_t)b;
}
