// The net of chains on the subject: in score order each chain keeps its
// letters that no better chain holds, and the gaps between the blocks it
// keeps become room for lower chains.
#pragma once
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

// A gap-free block: subject and query starts (the query on the chain's
// strand) and the length; `link` is the alignment of the chain it comes from.
struct ChainBlock {
  int32_t t, q, size;
  int32_t link;
};

// The free letters of one subject chunk: disjoint intervals, start -> end.
using NetSpaces = std::map<int32_t, int32_t>;

// A gap between blocks shorter than this many subject letters is no room
// for another chain, and a piece of a chain with fewer aligned letters than
// kNetMinFill is not kept: slivers of repeats in every small indel would
// lift intervals piecemeal.
constexpr int32_t kNetMinSpace = 25;
constexpr int32_t kNetMinFill = 12;

// The parts of a chain lying in free letters, one per free interval met,
// in subject order: blocks[begin, end) of `blocks`, cut at the interval's
// ends.
struct NetPiece {
  int32_t space_start, space_end;
  size_t begin, end;
};
struct NetPieces {
  std::vector<ChainBlock> blocks;
  std::vector<NetPiece> pieces;
};

// The pieces of the chain's blocks (ascending and disjoint on the subject)
// with at least kNetMinFill aligned letters; the spaces are not changed.
void net_pieces(const NetSpaces& spaces, const std::vector<ChainBlock>& chain, NetPieces* out);

// Gives the piece's letters to its chain: its interval leaves the free
// ones, except the letters before its first block, after its last and the
// gaps between blocks of at least kNetMinSpace subject letters.
void net_take(NetSpaces* spaces, const NetPieces& pieces, const NetPiece& piece);
