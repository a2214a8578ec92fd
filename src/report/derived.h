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
