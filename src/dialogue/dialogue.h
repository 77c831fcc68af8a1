// The program's main loop: the prompt, the answers and the runs they start.
#ifndef DCR_DIALOGUE_DIALOGUE_H_
#define DCR_DIALOGUE_DIALOGUE_H_

#include <cstdio>

#include "orbit_types.h"

// Prompts on `out`, reads answers from `in` and carries them out until an
// answer starts with a blank:
//   "?"       the explanation pages
//   "1"       the two-file run on KIDO-OYA.out and KIDO-ALL.out
//   a name    the single-file run that writes the table with ".DCR"
//   returns true after the normal end; false after writing the error report
//   of a failure, which ends the program too. A console that can no longer
//   be written to (its reader went away) ends it at the next prompt as the
//   end of console input does.
[[nodiscard]] bool run_dialogue(std::FILE* in, std::FILE* out);

// Rewrites the answer into the output name of a single-file run on the
// table it names (single_file_output_name, runs/run_files.h): the first "."
// or blank from byte 2 on (or the end) and the three bytes after it become
// ".DCR".
//   returns false when the name does not fit the 20 bytes
// Examples: orbit.txt -> orbit.DCR, data.orbit -> data.DCRit,
//   .txt -> .txt.DCR, "my file.txt" -> my.DCRe.txt
[[nodiscard]] bool derive_output_name(AnswerBuffer& answer);

#endif  // DCR_DIALOGUE_DIALOGUE_H_
