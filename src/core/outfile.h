// Results files named by -o. A regular file, new or existing, is written
// through a temporary file beside it that replaces it only once the results
// are complete, so a killed, failed or concurrent run never leaves a cut or
// mixed file; devices, pipes and terminals are written directly.
#pragma once
#include <cstdio>

// Opens the stream for `name` (null when it cannot be created) and keeps it
// in the list below. On SIGINT, SIGTERM and SIGHUP the temporary files are
// removed and the process ends with 128 + the signal number.
FILE* OpenResultsFile(const char* name);

// Forgets the files opened so far without touching their targets: their
// temporary files are removed, their streams closed, and a file this run
// created to write in place is removed again. Opening a results file drops
// the ones before it (only the last -o is the output); an argument error
// drops them all.
void DropResultsFiles();

// The file of the last -o, if any (at most one entry).
struct ResultsFile {
  FILE* f;
  const char* target;  // the name as given
  bool direct;         // written in place: no temporary file
};
int ResultsFileCount();
ResultsFile ResultsFileAt(int i);

// Flushes the results stream (standard output without -o), then renames
// every temporary file over its target; a write that failed ends the
// process with "* Error : unable to write the results: ..." and exit 1.
void FinishResults();

// "* Error : unable to write the results: <reason> \n", exit 1: for the
// writers that do not go through the results stream (BAM).
[[noreturn]] void FailResultsWrite(const char* reason);

// Removes the temporary files not yet renamed (every exit path calls it).
void DiscardResultsFiles();

// Forgets every entry, closing its temporary stream (a new argument loop).
void ResetResultsFiles();
