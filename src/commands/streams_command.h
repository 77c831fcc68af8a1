// dcr streams: the streams of an orbit list found without parents (single
// linkage at a threshold the list's own chance background chooses), with
// the chance of each (streams/stream_chance.h).
#ifndef DCR_COMMANDS_STREAMS_COMMAND_H_
#define DCR_COMMANDS_STREAMS_COMMAND_H_

#include <cstdio>

// dcr streams [-o STREAMS.csv] [--members FILE.csv] [--table FILE]
//             [--parents FILE] [--criterion NAME] [--max NAME=X]
//             [--min-members M] [--days N] [--core K] [--realisations R]
//             [--seed S] [--threads N] LIST
//   returns 0 when everything was written, 1 after a failure, 2 for a
//   wrong command line
int streams_command(int argc, char** argv, std::FILE* out, std::FILE* err);

#endif  // DCR_COMMANDS_STREAMS_COMMAND_H_
