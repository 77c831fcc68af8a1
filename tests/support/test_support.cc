#include "support/test_support.h"

#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <vector>

#include "matching/process_line.h"
#include "table/record_io.h"
#include "runs/single_file_run.h"

namespace fs = std::filesystem;

const char kPromptBytes[] =
    "\x8bO\x93\xb9\xcc\xa7\xb2\xd9\x96\xbc or 1:\x90" "e/\x8eq\xcc\xa7\xb2\xd9"
    "\x82\xaa\x95\xca  ?:\x90\xe0\x96\xbe  :";

namespace report_text {
// エラー：入力ファイルを開けません。
const std::string kInputOpen =
    "\x83G\x83\x89\x81[\x81" "F\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：出力ファイル名が２０バイトに収まりません。
const std::string kNameTooLong =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xaa\x82Q\x82O\x83o\x83" "C\x83g\x82\xc9\x8e\xfb\x82\xdc\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：出力ファイル名が入力ファイルそのものを指します。
const std::string kOutputIsInput =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xaa\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xbb\x82\xcc\x82\xe0\x82\xcc\x82\xf0\x8ew\x82\xb5\x82\xdc\x82\xb7\x81" "B";
// エラー：軌道要素の欄を数値として読めません。
const std::string kElementUnreadable =
    "\x83G\x83\x89\x81[\x81" "F\x8bO\x93\xb9\x97v\x91" "f\x82\xcc\x97\x93\x82\xf0\x90\x94\x92l\x82\xc6\x82\xb5\x82\xc4\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：コンソールの入力が終わりました。
const std::string kConsoleEnd =
    "\x83G\x83\x89\x81[\x81" "F\x83R\x83\x93\x83\\\x81[\x83\x8b\x82\xcc\x93\xfc\x97\xcd\x82\xaa\x8fI\x82\xed\x82\xe8\x82\xdc\x82\xb5\x82\xbd\x81" "B";
// 発生箇所：プロンプト（応答の入力待ち）
const std::string kAtPrompt =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x83v\x83\x8d\x83\x93\x83v\x83g\x81i\x89\x9e\x93\x9a\x82\xcc\x93\xfc\x97\xcd\x91\xd2\x82\xbf\x81j";
// 発生箇所：説明ページ（続きの入力待ち）
const std::string kAtPause =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90\xe0\x96\xbe\x83y\x81[\x83W\x81i\x91\xb1\x82\xab\x82\xcc\x93\xfc\x97\xcd\x91\xd2\x82\xbf\x81j";
// 発生箇所：単一ファイル処理の準備（入力ファイルを開く）
const std::string kAtOpenInput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xad\x81j";
// 発生箇所：単一ファイル処理の準備（出力ファイル名を作る）
const std::string kAtOutputName =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x96\xbc\x82\xf0\x8d\xec\x82\xe9\x81j";
// 発生箇所：単一ファイル処理（軌道表の行の処理）
const std::string kAtRun =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x81i\x8bO\x93\xb9\x95\\\x82\xcc\x8ds\x82\xcc\x8f\x88\x97\x9d\x81j";
// エラー：既存の出力ファイルを削除できません。
const std::string kOutputReplace =
    "\x83G\x83\x89\x81[\x81" "F\x8a\xf9\x91\xb6\x82\xcc\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：出力ファイルを作成できません。
const std::string kOutputCreate =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xc5\x82\xab\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// エラー：出力ファイルへの書き込みに失敗しました。
const std::string kOutputWrite =
    "\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xd6\x82\xcc\x8f\x91\x82\xab\x8d\x9e\x82\xdd\x82\xc9\x8e\xb8\x94s\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81" "B";
// 発生箇所：単一ファイル処理の準備（既存の出力ファイルを削除する）
const std::string kAtDeleteOutput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8a\xf9\x91\xb6\x82\xcc\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xb7\x82\xe9\x81j";
// 発生箇所：単一ファイル処理の準備（出力ファイルを作成する）
const std::string kAtCreateOutput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xec\x90\xac\x82\xb7\x82\xe9\x81j";
// 発生箇所：単一ファイル処理の終了（出力ファイルを閉じる）
const std::string kAtClose =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x92P\x88\xea\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8fI\x97\xb9\x81i\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x95\xc2\x82\xb6\x82\xe9\x81j";
// 発生箇所：親子ファイル処理の準備（親ファイルを開く）
const std::string kAtTwoFileOpenParents =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x90" "e\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xad\x81j";
// 発生箇所：親子ファイル処理の準備（子ファイルを開く）
const std::string kAtTwoFileOpenOrbitList =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8eq\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xad\x81j";
// 発生箇所：親子ファイル処理の準備（既存の出力ファイルを削除する）
const std::string kAtTwoFileDeleteOutput =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8f\x80\x94\xf5\x81i\x8a\xf9\x91\xb6\x82\xcc\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8d\xed\x8f\x9c\x82\xb7\x82\xe9\x81j";
// 発生箇所：親子ファイル処理（軌道の照合）
const std::string kAtTwoFileRun =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x81i\x8bO\x93\xb9\x82\xcc\x8f\xc6\x8d\x87\x81j";
// 発生箇所：親子ファイル処理の終了（出力ファイルを閉じる）
const std::string kAtTwoFileClose =
    "\x94\xad\x90\xb6\x89\xd3\x8f\x8a\x81" "F\x90" "e\x8eq\x83t\x83@\x83" "C\x83\x8b\x8f\x88\x97\x9d\x82\xcc\x8fI\x97\xb9\x81i\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x95\xc2\x82\xb6\x82\xe9\x81j";
// エラー：中断されました。
const std::string kInterrupted =
    "\x83G\x83\x89\x81[\x81" "F\x92\x86\x92" "f\x82\xb3\x82\xea\x82\xdc\x82\xb5\x82\xbd\x81" "B";
// エラー：メモリが足りません。
const std::string kNoMemory =
    "\x83G\x83\x89\x81[\x81" "F\x83\x81\x83\x82\x83\x8a\x82\xaa\x91\xab\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B";
// A blank, 軌道表 (or 親ファイル, 子ファイル), the line number and 行目.
std::string in_table(unsigned long line) {
  return " \x8bO\x93\xb9\x95\\" + std::to_string(line) + "\x8ds\x96\xda";
}
std::string in_parent_file(unsigned long line) {
  return " \x90" "e\x83t\x83@\x83" "C\x83\x8b" + std::to_string(line) +
         "\x8ds\x96\xda";
}
std::string in_orbit_list(unsigned long line) {
  return " \x8eq\x83t\x83@\x83" "C\x83\x8b" + std::to_string(line) +
         "\x8ds\x96\xda";
}
}  // namespace report_text

std::string error_report(const std::string& kind, const std::string& where) {
  return kind + "\r\n" + where + "\r\n";
}

TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "dcr-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

std::string TempDir::file(const std::string& name) const {
  return path_ + "/" + name;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::FILE* file_holding(const std::string& bytes) {
  std::FILE* file = std::tmpfile();
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::rewind(file);
  return file;
}

std::string file_contents(std::FILE* file) {
  std::fflush(file);
  std::rewind(file);
  std::string bytes;
  char chunk[1 << 16];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
    bytes.append(chunk, n);
  return bytes;
}

std::string rest_of(std::FILE* stream) {
  std::string bytes;
  char chunk[4096];
  std::size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, stream)) > 0)
    bytes.append(chunk, n);
  return bytes;
}

void write_repeated(const std::string& path, const std::string& unit,
                    long times) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (long k = 0; k < times; ++k)
    out.write(unit.data(), std::streamsize(unit.size()));
}

bool holds_repeated(const std::string& path, const std::string& unit,
                    long times) {
  std::ifstream in(path, std::ios::binary);
  std::string piece(unit.size(), '\0');
  for (long k = 0; k < times; ++k) {
    if (!in.read(piece.data(), std::streamsize(piece.size())) || piece != unit)
      return false;
  }
  return in.peek() == std::ifstream::traits_type::eof();
}

std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] =
          read_file(entry.path().string());
  }
  return files;
}

std::string state_difference(const ProcessorState& a, const ProcessorState& b) {
  const auto bits = [](float x) { return std::bit_cast<std::uint32_t>(x); };
  const auto same_elements = [&](const OrbitElements& x,
                                 const OrbitElements& y) {
    return bits(x.e) == bits(y.e) && bits(x.q) == bits(y.q) &&
           bits(x.arg_peri) == bits(y.arg_peri) &&
           bits(x.node) == bits(y.node) && bits(x.incl) == bits(y.incl);
  };
  if (a.two_file != b.two_file) return "two_file";
  if (a.mode != b.mode) return "mode";
  if (a.orbit_count != b.orbit_count) return "orbit_count";
  if (a.header_seen != b.header_seen) return "header_seen";
  if (a.orbit_lines != b.orbit_lines) return "orbit_lines";
  if (a.reference_count != b.reference_count) return "reference_count";
  if (!same_elements(a.reference, b.reference)) return "reference";
  if (a.reference_id != b.reference_id) return "reference_id";
  if (a.reference_month != b.reference_month) return "reference_month";
  if (a.reference_day != b.reference_day) return "reference_day";
  if (!same_elements(a.current, b.current)) return "current";
  if (a.current_month != b.current_month) return "current_month";
  if (a.line_day != b.line_day) return "line_day";
  if (bits(a.first) != bits(b.first)) return "first";
  if (bits(a.second) != bits(b.second)) return "second";
  return "";
}

std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  const std::size_t line_start = a.rfind('\n', at == 0 ? 0 : at - 1);
  const std::size_t from = line_start == std::string::npos ? 0 : line_start + 1;
  const auto line_of = [&](const std::string& s) {
    const std::size_t end = s.find('\n', from);
    return from >= s.size() ? std::string("<end>")
                            : s.substr(from, end == std::string::npos
                                                 ? std::string::npos
                                                 : end - from);
  };
  return "at byte " + std::to_string(at) + "\n  model:  " + line_of(a) +
         "\n  engine: " + line_of(b);
}

bool threads_can_be_refused() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  return false;
#endif
#endif
  return access("/proc/self/statm", R_OK) == 0;
}

void limit_address_space(std::size_t extra_bytes) {
  std::FILE* statm = std::fopen("/proc/self/statm", "r");
  unsigned long pages = 0;
  if (statm == nullptr || std::fscanf(statm, "%lu", &pages) != 1) std::abort();
  std::fclose(statm);
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0) std::abort();
  limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + extra_bytes;
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::abort();
}

void lift_address_space_limit() {
  rlimit limit;
  if (getrlimit(RLIMIT_AS, &limit) != 0) std::abort();
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::abort();
}

void refuse_new_threads() { limit_address_space(1 << 20); }

ScarceMemory::ScarceMemory(std::size_t room) {
  constexpr std::size_t kBlock = 4096;
  blocks_.reserve(std::size_t(1) << 20);
  limit_address_space(0);
  while (blocks_.size() < blocks_.capacity()) {
    void* block = std::malloc(kBlock);
    if (block == nullptr) break;
    blocks_.push_back(block);
  }
  for (std::size_t k = 0; k < room / kBlock && !blocks_.empty(); ++k) {
    std::free(blocks_.back());
    blocks_.pop_back();
  }
}

ScarceMemory::~ScarceMemory() {
  for (void* block : blocks_) std::free(block);
  lift_address_space_limit();
}

Annotation annotate(const std::string& table, ProcessorState* state) {
  ProcessorState own;
  if (state == nullptr) state = &own;
  std::FILE* input = std::tmpfile();
  std::FILE* output = std::tmpfile();
  std::FILE* console = std::tmpfile();
  std::fwrite(table.data(), 1, table.size(), input);
  std::rewind(input);
  const AngleConstants angles = make_angle_constants();
  Annotation result;
  {
    RecordWriter writer(output);
    reset_for_run(*state, false);
    const RunContext context{angles, writer, console};
    result.ok = run_single_file(input, *state, context, &result.failure);
    if (!writer.flush()) result.ok = false;
  }
  result.output = file_contents(output);
  result.console = file_contents(console);
  std::fclose(output);
  std::fclose(console);
  std::fclose(input);
  return result;
}

std::string progress_lines(const std::string& id, int references) {
  std::string lines;
  for (int count = 50; count <= references; count += 50) {
    lines += "\x90" "e\xcc\xa7\xb2\xd9\x90i\x92\xbb CID1=" + id + " NOYA=" +
             (count < 100   ? " " + std::to_string(count)
              : count <= 999 ? std::to_string(count)
                             : "***") +
             "\r\n";
  }
  return lines;
}

CommandResult run_in_process(int (*command)(int, char**, std::FILE*,
                                            std::FILE*),
                             const std::string& name,
                             std::initializer_list<std::string> arguments) {
  std::vector<std::string> words = {name};
  words.insert(words.end(), arguments);
  std::vector<char*> argv;
  argv.reserve(words.size() + 1);
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  CommandResult result;
  result.status = command(int(words.size()), argv.data(), out, err);
  result.out = file_contents(out);
  result.err = file_contents(err);
  std::fclose(out);
  std::fclose(err);
  return result;
}

std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

const char kHeaderLine[] =
    "  ID     DATE     UT   Co.Rad(2000) SD  VG    a    e     q     "
    "\x83\xd6    \x83\xb6     i";

const char kExampleReference[] =
    "H11862 19540503 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5";
const char kExampleCompared[] =
    "QZNP06 19890504 183518 336.4  -1.2  .1 66.1 1.22 0.958 0.590  98.7  44.4 163.1";

std::string hand_counted_parents() {
  return crlf_lines(
      {"parents", kExampleReference,
       "H22973 19541201 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5"});
}

std::string hand_counted_list() {
  return crlf_lines(
      {kExampleCompared,
       "E22974 19891201 104932 336.2  -1.6   - 66.0 1.50 0.958 0.560  95.2  43.1 163.5",
       "QZNP05 19890503 185906 221.5 -30.1  .1 33.4 4.57 0.899 0.458  98.8 222.5  14.5"});
}

std::string orbit_line(unsigned n) {
  // A small integer hash, so that neighbouring lines look unrelated.
  unsigned h = n * 2654435761u;
  auto next = [&h](unsigned range) {
    h ^= h >> 15;
    h *= 2246822519u;
    h ^= h >> 13;
    return h % range;
  };
  char id[8];
  std::snprintf(id, sizeof id, "Q%05u", n % 100000);
  char line[96];
  std::snprintf(line, sizeof line,
                "%-6.6s 2019%02u%02u %02u%02u%02u %5.1f %5.1f  .%u %4.1f "
                "%4.2f%6.3f%6.3f%6.1f%6.1f%6.1f",
                id, 1 + next(12), 1 + next(28), next(24), next(60), next(60),
                next(3600) / 10.0, next(1200) / 10.0 - 60.0, next(10),
                11.0 + next(600) / 10.0, 0.5 + next(900) / 100.0,
                next(1000) / 1000.0, 0.05 + next(1000) / 1000.0,
                next(3600) / 10.0, next(3600) / 10.0, next(1800) / 10.0);
  return line;
}
