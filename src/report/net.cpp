/*
 * Fits a chain into the free subject intervals, then claims the letters it wins. net_pieces only
 * reads the map and fills the caller's NetPieces; net_take removes one piece's interval and puts
 * back what stays free.
 */
#include "report/net.h"

#include <algorithm>

void net_pieces(const NetSpaces& spaces, const std::vector<ChainBlock>& chain, NetPieces* out) {
  out->blocks.clear();
  out->pieces.clear();
  if (chain.empty()) return;
  const int32_t first = chain.front().t;
  const int32_t last = chain.back().t + chain.back().size;
  auto it = spaces.upper_bound(first);
  if (it != spaces.begin() && std::prev(it)->second > first) --it;
  size_t b = 0;
  for (; it != spaces.end() && it->first < last; ++it) {
    const int32_t s = it->first, e = it->second;
    while (b < chain.size() && chain[b].t + chain[b].size <= s) ++b;
    const size_t begin = out->blocks.size();
    int64_t letters = 0;
    for (size_t k = b; k < chain.size() && chain[k].t < e; ++k) {
      const ChainBlock& c = chain[k];
      // Cutting the front moves the query start equally: t=100, q=40, size=50 in [120, 140)
      // becomes t=120, q=60, size=20.
      const int32_t lo = std::max(c.t, s), hi = std::min(c.t + c.size, e);
      out->blocks.push_back(ChainBlock{lo, c.q + (lo - c.t), hi - lo, c.link});
      letters += hi - lo;
    }
    if (letters >= kNetMinFill)
      out->pieces.push_back(NetPiece{s, e, begin, out->blocks.size()});
    else
      out->blocks.resize(begin);
  }
}

void net_take(NetSpaces* spaces, const NetPieces& pieces, const NetPiece& piece) {
  // Erase comes first: the letters before the first block go back under the same key, and emplace
  // leaves an existing entry unchanged.
  spaces->erase(piece.space_start);
  const ChainBlock* b = pieces.blocks.data() + piece.begin;
  const size_t n = piece.end - piece.begin;
  if (b[0].t > piece.space_start) spaces->emplace(piece.space_start, b[0].t);
  for (size_t k = 0; k + 1 < n; ++k) {
    const int32_t gap_start = b[k].t + b[k].size;
    if (b[k + 1].t - gap_start >= kNetMinSpace) spaces->emplace(gap_start, b[k + 1].t);
  }
  const int32_t end = b[n - 1].t + b[n - 1].size;
  if (end < piece.space_end) spaces->emplace(end, piece.space_end);
}
