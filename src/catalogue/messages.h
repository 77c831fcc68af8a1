// What the import and export commands write to standard error: the summary
// of an import and the error messages, one line each without its line end,
// in code page 932. File names are shown as console_name gives them
// (platform/console_encoding.h), options as given. The
// messages of a wrong command line that every command gives are in
// cli/messages.h.
#ifndef DCR_CATALOGUE_MESSAGES_H_
#define DCR_CATALOGUE_MESSAGES_H_

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_record.h"

// The records of an import and what became of them.
struct ImportTally {
  struct Skips {
    long count = 0;
    std::vector<std::string> first;  // where the first few were: "file:line"
  };

  // Counts a record skipped for the reason at `where`.
  void skip(SkipReason reason, std::string where);
  long skipped() const;

  long read = 0;
  long written = 0;
  std::array<Skips, kSkipReasonCount> skips;
};

// How many places the summary names for each reason.
inline constexpr std::size_t kPlacesNamed = 3;

// The summary line: read, written and skipped, and for each reason its
// count and its first places:
//   読込 497 件、書出 495 件、除外 2 件（値の欠けた行 2 件：x.txt:12, x.txt:40）
// with " ほか" after the places when there are more than kPlacesNamed.
std::string summary_line(const ImportTally& tally);

namespace message {

// An input file does not open: エラー：ファイルを開けません：FILE
std::string cannot_open(std::string_view file);
// Reading an input file failed: エラー：ファイルを読めません：FILE
std::string cannot_read(std::string_view file);
// An input file is not of the format named: エラー：FORMAT の形式ではありません：FILE
std::string not_of_format(std::string_view format, std::string_view file);
// The output cannot be created, written or put in place: エラー：出力ファイルに書き込めません：FILE
std::string cannot_write(std::string_view file);
// How standard output is named in them: 標準出力
std::string standard_output();
// OUT (or OUT.map) is one of the inputs: エラー：出力ファイルが入力ファイルそのものです：FILE
std::string output_is_input(std::string_view file);
// Export: the file is neither a .DCR nor a KIDO-DCR.out: エラー：dcr の書いた軌道表ではありません：FILE
std::string not_a_table(std::string_view file);
// Import without a format: エラー：形式の指定がありません。
std::string no_format();
// A format other than gmn, cams, mdc, jpl: エラー：知らない形式です：NAME
std::string unknown_format(std::string_view name);
// An option of another format: エラー：この形式には使えないオプションです：OPTION
std::string not_for_format(std::string_view option);
// --qzn or --map without -o: エラー：このオプションには -o が要ります：OPTION
std::string needs_output(std::string_view option);
// Both mdc choices at once: エラー：--all-solutions と --adno は一緒に使えません。
std::string solutions_or_adno();
// Export with more than one file: エラー：ファイルは一つだけ指定してください。
std::string one_file();

}  // namespace message

#endif  // DCR_CATALOGUE_MESSAGES_H_
