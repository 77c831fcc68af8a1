// What the commands write to standard error: the message of a wrong command
// line and the hint after it, the messages of failures and the summaries of
// runs, one line each, in the language of the messages (messages/
// catalogue.h) and in code page 932 text, which the console's err stream
// shows in the encoding of the user's locale (platform/console_encoding.h).
//
// Names and options come as the command line gave them (file system bytes)
// and are shown through console_name (platform/console_encoding.h); the
// examples below are the Japanese texts.
#ifndef DCR_MESSAGES_MESSAGES_H_
#define DCR_MESSAGES_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "catalogue/import_tally.h"
#include "failure.h"
#include "output/output_set.h"

// Writes the line and CR LF to the stream, and flushes it.
void write_message(std::FILE* err, std::string_view line);

// The exit status after the text of --help or --version went to `out`: 0
// when all of it was written; 1 after the message of a write that failed
// (a full disk, a closed pipe) on `err`.
int text_written(std::FILE* out, std::FILE* err);

// The exit status of a wrong command line.
inline constexpr int kWrongCommandLine = 2;

// Writes the message of a wrong command line of `command` and the hint
// after it (message::see_help).
//   returns kWrongCommandLine
int command_line_error(std::FILE* err, const std::string& message,
                       std::string_view command);

// The reports of a command's OutputSet (output/output_set.h), whose
// messages go to `err`, standard error, in the console's encoding: after a
// signal エラー：中断されました：OUTPUT, when memory runs out
// エラー：メモリが足りません。
OutputReports command_reports(std::FILE* err, std::string_view output);

// What standard error gets when memory runs out outside a run:
// エラー：メモリが足りません。 in the console's encoding.
std::string no_memory_report();

namespace message {

// The text of a kind of failure, a sentence with its full stop:
//   エラー：メモリが足りません。
std::string failure(FailureKind kind);

// A failed run: the text of the failure's kind without its full stop, then
// the file and, for a line of it, the line number after a colon:
//   エラー：入力ファイルを開けません：data/lyrids.txt
//   エラー：軌道要素の欄を数値として読めません：data/lyrids.txt:15
//   line  1-based; 0: no line
std::string run_failed(FailureKind kind, std::string_view file,
                       std::uint64_t line = 0);

// After a single-file run: the output, the orbit lines of the table, the
// references among them, and the lines compared with a reference:
//   lyrids.DCR に書きました：軌道 258 行、基準 1 行、比較 257 行
std::string annotated(std::string_view output, long orbit_lines,
                      long references, long compared);

// After a two-file run: the output, the parent orbits, the orbit lines of
// the list, and the lines of the list written below a parent:
//   KIDO-DCR.out に書きました：親軌道 104 行、子軌道 1034 行、採用 227 行
std::string matched(std::string_view output, std::size_t parents,
                    std::size_t list_orbits, std::size_t accepted);

// Wrong command lines of any command; see_help (or annotate_instead)
// follows each. OPTION as written ("--threads" or "--threads=0").
// エラー：知らないオプションです：OPTION
std::string unknown_option(std::string_view option);
// エラー：オプションに値がありません：OPTION
std::string no_value(std::string_view option);
// エラー：オプションの値が正しくありません：OPTION
std::string bad_value(std::string_view option);
// エラー：ファイルの指定がありません。
std::string no_file();
// エラー：-o は軌道表が一つのときだけ使えます。
std::string output_for_one_table();
// エラー：親ファイルと子ファイルの二つを指定してください。
std::string two_files();
// エラー：知らないコマンドです：ARGUMENT
std::string unknown_command(std::string_view argument);
// After unknown_command for what may be a table:
//   軌道表の処理は dcr annotate ARGUMENT（使い方は dcr --help）
std::string annotate_instead(std::string_view argument);
// 詳しくは dcr COMMAND --help; for the program itself (an empty command)
// 詳しくは dcr --help
std::string see_help(std::string_view command);

// The files of import, export and chance.
// An input file does not open: エラー：ファイルを開けません：FILE
std::string cannot_open(std::string_view file);
// Reading an input file failed: エラー：ファイルを読めません：FILE
std::string cannot_read(std::string_view file);
// A line of a catalogue longer than the longest taken (MAX bytes):
// エラー：行が長すぎます（上限 MAX バイト）：FILE:LINE
std::string line_too_long(std::string_view file, long line,
                          std::size_t max_bytes);
// An input file is not of the format named: エラー：FORMAT の形式ではありません：FILE
std::string not_of_format(std::string_view format, std::string_view file);
// The output cannot be created, written or put in place: エラー：出力ファイルに書き込めません：FILE
std::string cannot_write(std::string_view file);
// How standard output is named in them: 標準出力
std::string standard_output();
// How standard input ("-") is named in them: 標準入力
std::string standard_input();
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
// "-" twice among the inputs: エラー：-（標準入力）は一度だけ指定できます。
std::string standard_input_twice();
// import --map or --qzn with -o -:
//   エラー：このオプションには -o で出力ファイルの名前が要ります（- は使えません）：OPTION
std::string needs_named_output(std::string_view option);
// "-" as the file of an option that takes no stream (match --members -):
//   エラー：このオプションには -（標準入力・標準出力）は使えません：OPTION
std::string no_standard_stream(std::string_view option);

// The summary of an import: read, written and skipped, and for each reason
// its count and its first places:
//   読込 497 件、書出 495 件、除外 2 件（値の欠けた行 2 件：x.txt:12, x.txt:40）
// with " ほか" after the places when there are more than kPlacesNamed.
std::string imported(const ImportTally& tally);

// dcr chance.
// The list holds a ZEMLO line: エラー：軌道リストに ZEMLO の行があり、使えません：FILE
std::string directive_in_list(std::string_view file);
// 2^32 records or more: エラー：軌道リストが大きすぎます：FILE
std::string list_too_large(std::string_view file);
// The summary:
//   親 105 件、リスト 1034 件、実現 199 回：日付の窓にリストの軌道がある親 23 件、うち p <= 0.05 は 3 件（偶然でも 1.15 件）
// with the false alarms expected as the report writes them.
std::string chance_summary(std::size_t parents, std::size_t orbits,
                           std::uint64_t realisations, std::size_t active,
                           std::size_t significant,
                           std::string_view false_alarms);

// The membership table of match and its maps.
// A map record that is no map record: エラー：対応表の行として読めません：MAP:LINE
std::string map_malformed(std::string_view map, std::uint64_t line);
// A map whose ID for a table line is not the ID of that line (the map of
// another table): エラー：対応表が軌道表と合いません：MAP（表の LINE 行）
std::string map_mismatch(std::string_view map, std::uint64_t table_line);
// After the membership table: FILE に書きました：所属 N 行
std::string members_written(std::string_view file, std::uint64_t rows);
// --qzn on more records than its IDs tell apart:
// エラー：--qzn の ID は QZN000～QZNZZZ の 46656 個で、それより多い軌道を見分けられません。
// 元の ID のまま --map で対応表を書き、dcr match --members で照合してください。
std::string qzn_too_many();
// An option of the membership table without --members:
// エラー：このオプションには --members が要ります：OPTION
std::string needs_members(std::string_view option);

// The criteria and limits of match and chance as the command line chose
// them. --max of a criterion the run does not use:
// エラー：--max の基準は使われていません：NAME
std::string max_not_in_use(std::string_view name);
// The limits in force, after the summary of match; `limits` joined by
// limits_or(): 基準値：DAYS 日以内、d_h <= 0.15 または d <= 0.2
std::string limits_chosen(int days, std::string_view limits);
// The fixed rule's limits for the criteria --criterion chose:
// 基準値：5 日以内、LIMITS。ID の 4～6 桁目が QZN の親は 8 日以内、LIMITS
std::string limits_fixed(int days, std::string_view limits, int qzn_days,
                         std::string_view qzn_limits);
//  または 
std::string limits_or();

// What the progress line (messages/progress.h) says is being done; the file
// by the last part of its name.
// 照合中 FILE
std::string progress_matching(std::string_view file);
// 偶然の一致を計算中
std::string progress_chance();
// 取込中 FILE
std::string progress_importing(std::string_view file);
// 書出中 FILE
std::string progress_exporting(std::string_view file);
// dcr streams, its summary:
//   軌道 132215 件、D <= 0.01234、実現 99 回：流星群 12 件（5 個以上の軌道）
std::string streams_summary(std::size_t orbits, std::string_view criterion,
                            std::string_view limit,
                            std::uint64_t realisations, std::size_t streams,
                            std::size_t min_members);
// dcr streams given a criterion it cannot search by exactly (d_n):
//   エラー：dcr streams はこの判定基準を使えません：d_n（ペアを漏れなく探す下限がありません）
std::string streams_criterion_refused(std::string_view criterion);
// dcr streams, its progress: しきい値を選定中, 流星群の偶然確率を計算中
std::string progress_streams_threshold();
std::string progress_streams_chance();

}  // namespace message

#endif  // DCR_MESSAGES_MESSAGES_H_
