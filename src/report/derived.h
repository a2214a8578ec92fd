// What every result form derives from one alignment.
#pragma once
#include <cstdint>

#include "core/records.h"

struct Derived {
  const char* qname;
  const char* sname;
  int qid_length;  // the identifier: the name up to its first space or tab
  int sid_length;
  int qname_length;  // what the forms that give the whole name write of it:
  int sname_length;  // the identifier under -N, else the whole name
  int32_t Q;
  int32_t S;
  int32_t qlen;
  int32_t slen;
  int64_t mm;
  int64_t G;
  int64_t GO;
  int64_t columns2;  // qlen + slen + G: twice the number of columns
  double E;
  double bits;
  double identity;
  char strand_letter;
  char strand_sign;
  const uint8_t* qseq;  // query chunk on the alignment's strand
  const uint8_t* sseq;  // subject chunk
};

Derived derive(const MA* ma);

// Twice an alignment's columns (query letters + subject letters + gap
// letters) and twice its matching columns: doubled so that no count halves.
inline int64_t twice_columns(const MA* ma) {
  return (int64_t)ma->end1 - ma->start1 + ma->end2 - ma->start2 + ma->gaps;
}
inline int64_t twice_matches(const MA* ma) {
  return twice_columns(ma) - 2 * ((int64_t)ma->transitions + ma->transversions + ma->gaps);
}
