#include "test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <sys/wait.h>

#include "table/line_processor.h"
#include "table/record_io.h"

namespace fs = std::filesystem;

const char kPromptBytes[] =
    "\x8bO\x93\xb9\xcc\xa7\xb2\xd9\x96\xbc or 1:\x90" "e/\x8eq\xcc\xa7\xb2\xd9"
    "\x82\xaa\x95\xca  ?:\x90\xe0\x96\xbe  :";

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

std::map<std::string, std::string> files_in(const std::string& dir) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] =
          read_file(entry.path().string());
  }
  return files;
}

ProgramRun run_program(const std::string& dir,
                       const std::string& console_input) {
  const char* program = std::getenv("DCR_PROGRAM");
  const std::string command = program != nullptr ? program : DCR_PROGRAM_PATH;
  TempDir io;
  write_file(io.file("in"), console_input);
  const std::string line = "cd '" + dir + "' && " + command + " < '" +
                           io.file("in") + "' > '" + io.file("out") + "'";
  const int status = std::system(line.c_str());
  ProgramRun run;
  run.console = read_file(io.file("out"));
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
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
    RecordReader reader(input);
    RecordWriter writer(output);
    reset_for_run(*state, false);
    const RunContext context{angles, writer, console};
    result.ok = run_single_file(reader, *state, context, &result.failure);
    if (!writer.flush()) result.ok = false;
  }
  auto contents = [](std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string bytes;
    char chunk[4096];
    std::size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
      bytes.append(chunk, n);
    std::fclose(file);
    return bytes;
  };
  result.output = contents(output);
  result.console = contents(console);
  std::fclose(input);
  return result;
}

std::string crlf_lines(std::initializer_list<std::string> lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}
