// dcr import FORMAT [-o OUT] [options] FILE...: orbit catalogues in the
// forms astronomers have them, made one orbit table.
//
// The table (code page 932, CR LF) is the column-header line, then one orbit
// line per record of the files, in their order (catalogue/table_line.h for the
// columns). A record that cannot be written is skipped; standard error gets
// one summary line of the records read, written and skipped, and why.
//
// IDs (six characters; see each reader for details):
//   gmn   G and the last five characters of the trajectory identifier
//   cams  C and the CAMS number's last five digits, zero-padded
//   mdc   the IAU number's last three digits, zero-padded, and the code
//   jpl   from the designation (catalogue/jpl_reader.h, comet_id)
//   --qzn QZN and a running number in base 36 (QZN000 ... QZNZZZ, then
//         QZN000 again), so that a two-file run names the orbits it keeps
//         after their parent; OUT.map then says which record each line is:
//         "line number in OUT<TAB>ID<TAB>source identifier", one per line
//         (the GMN identifier, the CAMS number, the MDC's LP, the JPL
//         designation). --map writes it for the format's own IDs.
#ifndef DCR_COMMANDS_IMPORT_COMMAND_H_
#define DCR_COMMANDS_IMPORT_COMMAND_H_

#include <cstdio>
#include <string_view>
#include <vector>

// Runs the command.
//   argv[0]   the command's name ("import"); options and operands follow
//   out       the table when there is no -o, or the help text
//   err       the summary and the messages
//   returns   0 when the table was written (records may have been skipped),
//             1 when an input does not open, cannot be read or is not of the
//             format, or would be replaced by OUT or OUT.map, or the output
//             cannot be written: nothing is left at OUT then; 2 for a wrong
//             command line
// Notes:
//   1) Every input is checked for its format before anything is written, so
//      that standard output gets nothing either on such an error.
int import_command(int argc, char** argv, std::FILE* out, std::FILE* err);

// The names of the command's options, from its table ("-o", ...).
std::vector<std::string_view> import_option_names();

#endif  // DCR_COMMANDS_IMPORT_COMMAND_H_
