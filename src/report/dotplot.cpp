#include "report/dotplot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>
#include <vector>

#include "core/params.h"
#include "core/rundata.h"
#include "seq/fasta.h"

namespace {

// The longer axis gets kSide pixels and both axes the same bases per pixel,
// so that a diagonal stays at 45 degrees; an axis never gets fewer than
// kMinSide pixels, so that a short sequence against a long one stays visible.
constexpr double kSide = 1000;
constexpr double kMinSide = 200;
constexpr int kLeft = 72, kTop = 40, kRight = 20, kBottom = 48;
constexpr double kCharWidth = 6.5;        // rough width of an 11-pixel sans-serif character
constexpr double kTitleCharWidth = 7.5;   // and of a 13-pixel one
constexpr int64_t kLegendWidth = 340;
const char* const kForward = "#c81e1e";
const char* const kReverse = "#1e50c8";

// A boundary between two chunks is drawn only beside a chunk at least this
// many pixels wide: a run of narrower ones (the contigs of a draft) would
// turn the picture grey.
constexpr double kBoundaryRoom = 4;
// With more query chunks than this, they are drawn in the order of their
// best alignment's place on the subject: more than the chromosomes and
// plasmids of a finished genome, which keep their file order, and fewer than
// the contigs of any draft assembly, whose diagonal shows only in that order.
constexpr int32_t kOrderedChunks = 64;

// The chunks of one file laid end to end, in file order unless ordered.
struct Axis {
  const SeqData* seq;
  int32_t first, count;          // the chunks drawn
  std::vector<int32_t> order;    // the drawn chunks from the origin on
  std::vector<int64_t> offset;   // bases before each drawn chunk, by chunk - first
  int64_t length;                // bases of all drawn chunks
  int64_t pixels;
  double scale;                  // pixels per base
  int64_t total() const { return length; }
  double at(int32_t chunk, int64_t pos) const { return (offset[chunk - first] + pos) * scale; }
};

void lay_out(Axis* a) {
  a->offset.assign(size_t(a->count), 0);
  a->length = 0;
  for (int32_t j : a->order) {
    a->offset[j - a->first] = a->length;
    a->length += a->seq->chunksize[j];
  }
}

Axis make_axis(const SeqData& s, int32_t first, int32_t count) {
  Axis a{&s, first, count, {}, {}, 0, 0, 0.0};
  for (int32_t j = first; j < first + count; ++j) a.order.push_back(j);
  lay_out(&a);
  return a;
}

// Orders the query chunks by where their best alignment (highest score, the
// first of equals in the list) starts on the subject axis; chunks without
// one follow in file order.
void order_by_best(Axis* x, const Axis& y, const MA* head, int32_t limit) {
  std::vector<const MA*> best(size_t(x->count), nullptr);
  int32_t written = 0;
  for (const MA* ma = head; ma && written < limit; ma = ma->next, ++written) {
    if (ma->query_chunk < x->first || ma->query_chunk >= x->first + x->count) continue;
    const MA*& b = best[size_t(ma->query_chunk - x->first)];
    if (!b || ma->score > b->score) b = ma;
  }
  const int64_t none = y.total() + 1;
  auto place = [&](int32_t j) {
    const MA* b = best[size_t(j - x->first)];
    return b ? y.offset[b->chunk - y.first] + b->start2 : none;
  };
  std::stable_sort(x->order.begin(), x->order.end(),
                   [&](int32_t a, int32_t b) { return place(a) < place(b); });
  lay_out(x);
}

void set_pixels(Axis* a, double bases_per_pixel) {
  const double px = std::round(double(a->total()) / bases_per_pixel);
  a->pixels = int64_t(px < kMinSide ? kMinSide : px);
  a->scale = double(a->pixels) / double(a->total() > 0 ? a->total() : 1);
}

// Text of the input (file and sequence names) as XML character data: the
// markup characters escaped, control bytes and malformed UTF-8 as '?', so
// that no name can break the document.
void xml_text(FILE* out, const char* s, size_t n) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(s);
  for (size_t i = 0; i < n;) {
    const unsigned char c = u[i];
    if (c == '&') std::fputs("&amp;", out);
    else if (c == '<') std::fputs("&lt;", out);
    else if (c == '>') std::fputs("&gt;", out);
    else if (c == '"') std::fputs("&quot;", out);
    else if (c < 0x80) std::fputc(c >= 0x20 || c == '\t' ? c : '?', out);
    if (c < 0x80) {
      ++i;
      continue;
    }
    // A well-formed sequence of 2 to 4 bytes is copied; anything else is one '?'.
    const size_t len = c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
    bool ok = len > 0 && i + len <= n;
    for (size_t k = 1; ok && k < len; ++k) ok = (u[i + k] & 0xC0) == 0x80;
    if (ok && len == 3) ok = !(c == 0xE0 && u[i + 1] < 0xA0) && !(c == 0xED && u[i + 1] >= 0xA0);
    if (ok && len == 4) ok = !(c == 0xF0 && u[i + 1] < 0x90) && !(c == 0xF4 && u[i + 1] >= 0x90);
    if (ok) {
      std::fwrite(u + i, 1, len, out);
      i += len;
    } else {
      std::fputc('?', out);
      ++i;
    }
  }
}

// A coordinate in tenths of a pixel, written without a needless ".0".
void put_tenths(FILE* out, int64_t t) {
  if (t % 10 == 0)
    std::fprintf(out, "%lld", (long long)(t / 10));
  else
    std::fprintf(out, "%lld.%lld", (long long)(t / 10), (long long)(t % 10));
}

// Tick spacing: the smallest 1, 2 or 5 times a power of ten that leaves
// at least min_px pixels between two ticks.
int64_t tick_step(double scale, double min_px) {
  for (int64_t p = 1; p < (int64_t(1) << 50); p *= 10)
    for (int64_t m : {1, 2, 5})
      if (double(m * p) * scale >= min_px) return m * p;
  return int64_t(1) << 50;
}

void tick_label(char* buf, size_t size, int64_t v) {
  if (v >= 1000000)
    std::snprintf(buf, size, "%gM", double(v) / 1e6);
  else if (v >= 1000)
    std::snprintf(buf, size, "%gk", double(v) / 1e3);
  else
    std::snprintf(buf, size, "%lld", (long long)v);
}

// One mark of the picture, in tenths of a pixel inside the frame. A segment
// whose two ends fall in one pixel is drawn as that pixel (a dot), so the
// many short alignments of a repeat-rich genome collapse to what shows.
struct Mark {
  int strand;  // 0 forward, 1 reverse
  int dot;
  int64_t x0, y0, x1, y1;
  bool operator<(const Mark& o) const {
    return std::tie(strand, dot, x0, y0, x1, y1) < std::tie(o.strand, o.dot, o.x0, o.y0, o.x1, o.y1);
  }
  bool operator==(const Mark& o) const {
    return std::tie(strand, dot, x0, y0, x1, y1) == std::tie(o.strand, o.dot, o.x0, o.y0, o.x1, o.y1);
  }
};

int64_t tenths(double px) { return std::llround(px * 10.0); }

// Segments are drawn a little wider than the dots, so that the long
// alignments stand out from the dust of short ones.
void write_marks(FILE* out, const std::vector<Mark>& marks, int strand, int dot,
                 const char* colour) {
  bool open = false;
  for (const Mark& m : marks) {
    if (m.strand != strand || m.dot != dot) continue;
    if (!open) {
      std::fprintf(out, "<path fill=\"none\" stroke=\"%s\" stroke-width=\"%s\" d=\"", colour,
                   dot ? "1" : "1.5");
      open = true;
    }
    std::fputc('M', out);
    if (dot) {
      // The pixel's middle row, one pixel long.
      std::fprintf(out, "%lld %lld.5h1\n", (long long)(kLeft + m.x0), (long long)(kTop + m.y0));
      continue;
    }
    put_tenths(out, kLeft * 10 + m.x0);
    std::fputc(' ', out);
    put_tenths(out, kTop * 10 + m.y0);
    std::fputc('L', out);
    put_tenths(out, kLeft * 10 + m.x1);
    std::fputc(' ', out);
    put_tenths(out, kTop * 10 + m.y1);
    std::fputc('\n', out);
  }
  if (open) std::fputs("\"/>\n", out);
}

// Chunk boundaries, names and ticks of one axis.
void write_axis(FILE* out, const Axis& a, bool horizontal, int64_t frame_w, int64_t frame_h) {
  const double min_gap = horizontal ? 64.0 : 32.0;
  const int64_t step = tick_step(a.scale, min_gap);
  auto width = [&](int32_t j) { return double(a.seq->chunksize[j]) * a.scale; };
  // Boundaries closer than a pixel to the one drawn before add nothing.
  double last = 0.0;
  std::fputs("<g stroke=\"#a0a0a0\" stroke-width=\"1\">\n", out);
  for (int32_t k = 1; k < a.count; ++k) {
    const int32_t j = a.order[size_t(k)];
    const double at = a.at(j, 0);
    if (width(a.order[size_t(k - 1)]) < kBoundaryRoom && width(j) < kBoundaryRoom) continue;
    if (at - last < 1.0) continue;
    last = at;
    const int64_t t = tenths(at);
    std::fputs("<path d=\"M", out);
    if (horizontal) {
      put_tenths(out, kLeft * 10 + t);
      std::fprintf(out, " %dv%lld\"/>\n", kTop, (long long)frame_h);
    } else {
      std::fprintf(out, "%d ", kLeft);
      put_tenths(out, kTop * 10 + t);
      std::fprintf(out, "h%lld\"/>\n", (long long)frame_w);
    }
  }
  std::fputs("</g>\n", out);
  // Ticks at multiples of the step along the whole axis, in bases from its
  // origin: chunks too short for ticks of their own still get a scale.
  std::fputs("<path stroke=\"black\" stroke-width=\"1\" d=\"", out);
  for (int64_t v = step; v < a.total(); v += step) {
    const int64_t t = tenths(v * a.scale);
    std::fputc('M', out);
    if (horizontal) {
      put_tenths(out, kLeft * 10 + t);
      std::fprintf(out, " %lldv4", (long long)(kTop + frame_h));
    } else {
      std::fprintf(out, "%d ", kLeft - 4);
      put_tenths(out, kTop * 10 + t);
      std::fputs("h4", out);
    }
  }
  std::fputs("\"/>\n", out);
  char label[32];
  for (int64_t v = step; v < a.total(); v += step) {
    const int64_t t = tenths(v * a.scale);
    tick_label(label, sizeof label, v);
    if (horizontal) {
      std::fputs("<text x=\"", out);
      put_tenths(out, kLeft * 10 + t);
      std::fprintf(out, "\" y=\"%lld\" text-anchor=\"middle\">%s</text>\n",
                   (long long)(kTop + frame_h + 16), label);
    } else {
      std::fprintf(out, "<text x=\"%d\" y=\"", kLeft - 6);
      put_tenths(out, kTop * 10 + t + 40);
      std::fprintf(out, "\" text-anchor=\"end\">%s</text>\n", label);
    }
  }
  // Names of the chunks wide enough to hold them.
  for (int32_t j : a.order) {
    const int n = chunk_identifier_length(*a.seq, j);
    const double room = a.at(j, a.seq->chunksize[j]) - a.at(j, 0);
    if (n * kCharWidth > room) continue;
    const int64_t mid = tenths((a.at(j, 0) + a.at(j, a.seq->chunksize[j])) / 2);
    if (horizontal) {
      std::fputs("<text x=\"", out);
      put_tenths(out, kLeft * 10 + mid);
      std::fprintf(out, "\" y=\"%d\" text-anchor=\"middle\">", kTop - 6);
    } else {
      std::fprintf(out, "<text transform=\"translate(%d ", kLeft - 40);
      put_tenths(out, kTop * 10 + mid);
      std::fputs(") rotate(-90)\" text-anchor=\"middle\">", out);
    }
    xml_text(out, a.seq->chunkname[j], size_t(n));
    std::fputs("</text>\n", out);
  }
}

}  // namespace

// Query chunks (first file) along x, subject chunks (second file) along y,
// the origin at the top left; each alignment is a segment from its start
// corner to its end corner, falling to the left on the reverse strand.
void write_dotplot(FILE* out, const MA* head, int32_t limit) {
  const SeqData& q = gv_seq[0];
  const SeqData& s = gv_seq[1];
  // With -S only the selected query chunk was searched, so only it is drawn.
  Axis x = gp_nbs != 0 ? make_axis(q, gp_nbs - 1, 1) : make_axis(q, 0, q.nbchunks);
  Axis y = make_axis(s, 0, s.nbchunks);
  const double longest = double(std::max(x.total(), y.total()));
  const double bases_per_pixel = (longest > 0 ? longest : 1.0) / kSide;
  set_pixels(&x, bases_per_pixel);
  set_pixels(&y, bases_per_pixel);
  // Reordering keeps the axis length, so the scale stays.
  const bool ordered = x.count > kOrderedChunks;
  if (ordered) order_by_best(&x, y, head, limit);

  std::vector<Mark> marks;
  int32_t written = 0;
  for (const MA* ma = head; ma && written < limit; ma = ma->next, ++written) {
    if (ma->query_chunk < x.first || ma->query_chunk >= x.first + x.count) continue;
    const int32_t Q = q.chunksize[ma->query_chunk];
    const int64_t qa = ma->reverse ? Q - ma->start1 : ma->start1;
    const int64_t qb = ma->reverse ? Q - ma->end1 : ma->end1;
    Mark m{ma->reverse ? 1 : 0, 0, tenths(x.at(ma->query_chunk, qa)),
           tenths(y.at(ma->chunk, ma->start2)), tenths(x.at(ma->query_chunk, qb)),
           tenths(y.at(ma->chunk, ma->end2))};
    const int64_t px = std::min(m.x0, m.x1) / 10, py = m.y0 / 10;
    if (std::max(m.x0, m.x1) / 10 == px && m.y1 / 10 == py) m = Mark{m.strand, 1, px, py, 0, 0};
    marks.push_back(m);
  }
  std::sort(marks.begin(), marks.end());
  marks.erase(std::unique(marks.begin(), marks.end()), marks.end());

  const char* file2 = gp_filename[gp_nbfiles == 2 ? 1 : 0];
  // A narrow frame still leaves room for the title and the legend.
  const double title_width =
      double(std::strlen(gp_filename[0]) + std::strlen(file2) + (ordered ? 64 : 18)) *
      kTitleCharWidth;
  const int64_t width = std::max<int64_t>({kLeft + x.pixels + kRight, kLegendWidth,
                                           int64_t(std::ceil(title_width)) + 2 * kRight});
  const int64_t height = kTop + y.pixels + kBottom;
  std::fputs("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n", out);
  std::fprintf(out,
               "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%lld\" height=\"%lld\" "
               "viewBox=\"0 0 %lld %lld\" font-family=\"sans-serif\" font-size=\"11\">\n",
               (long long)width, (long long)height, (long long)width, (long long)height);
  std::fputs("<title>", out);
  xml_text(out, gp_filename[0], std::strlen(gp_filename[0]));
  std::fputs(" against ", out);
  xml_text(out, file2, std::strlen(file2));
  std::fputs("</title>\n", out);
  std::fprintf(out, "<rect width=\"%lld\" height=\"%lld\" fill=\"white\"/>\n", (long long)width,
               (long long)height);
  std::fprintf(out, "<text x=\"%lld\" y=\"16\" font-size=\"13\" text-anchor=\"middle\">",
               (long long)(width / 2));
  xml_text(out, gp_filename[0], std::strlen(gp_filename[0]));
  std::fputs(ordered ? " (x, chunks in the order of their best place on y) against "
                     : " (x) against ",
             out);
  xml_text(out, file2, std::strlen(file2));
  std::fputs(" (y)</text>\n", out);
  write_axis(out, x, true, x.pixels, y.pixels);
  write_axis(out, y, false, x.pixels, y.pixels);
  std::fprintf(out, "<rect x=\"%d\" y=\"%d\" width=\"%lld\" height=\"%lld\" fill=\"none\" "
                    "stroke=\"black\" stroke-width=\"1\"/>\n",
               kLeft, kTop, (long long)x.pixels, (long long)y.pixels);
  for (int dot = 1; dot >= 0; --dot) {
    write_marks(out, marks, 0, dot, kForward);
    write_marks(out, marks, 1, dot, kReverse);
  }
  // Legend under the frame.
  const int64_t ly = kTop + y.pixels + 36;
  std::fprintf(out,
               "<path stroke=\"%s\" stroke-width=\"2\" d=\"M%d %lldh20\"/>"
               "<text x=\"%d\" y=\"%lld\">forward strand</text>\n",
               kForward, kLeft, (long long)(ly - 4), kLeft + 26, (long long)ly);
  std::fprintf(out,
               "<path stroke=\"%s\" stroke-width=\"2\" d=\"M%d %lldh20\"/>"
               "<text x=\"%d\" y=\"%lld\">reverse strand</text>\n",
               kReverse, kLeft + 130, (long long)(ly - 4), kLeft + 156, (long long)ly);
  std::fputs("</svg>\n", out);
}
