/*
 * Loads a tab-separated map file into memory and looks its records up by table line number. load
 * reads the whole file into text_ in pieces of 64 KiB. parse then walks the text record by record,
 * checks each with split_map_record, and keeps only its line number and offset in index_; when the
 * file was out of order, the index is sorted by line once, at the end. entry binary-searches the
 * index and splits the record again when asked, so each Entry's views point into text_ and last
 * only until the next load.
 */
#include "members/source_map.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "platform/file_system.h"

namespace {

// The next field of `rest` up to a tab (all of it without one).
std::string_view next_field(std::string_view* rest) {
  const std::size_t tab = rest->find('\t');
  const std::string_view field = rest->substr(0, tab);
  rest->remove_prefix(tab == std::string_view::npos ? rest->size() : tab + 1);
  return field;
}

}  // namespace

bool split_map_record(std::string_view record, std::uint64_t* line,
                      SourceMap::Entry* entry) {
  // Fewer than two tabs means fewer than three fields, so "2\tQZN000" is refused. An older record
  // with exactly three fields passes, and its file and shower come back empty.
  if (std::count(record.begin(), record.end(), '\t') < 2) return false;
  std::string_view rest = record;
  const std::string_view number = next_field(&rest);
  const auto [end, error] =
      std::from_chars(number.data(), number.data() + number.size(), *line);
  // The whole first field must be digits forming a number of at least 1, so "12x", an empty field
  // and "0" are all refused.
  if (error != std::errc() || end != number.data() + number.size() ||
      *line == 0)
    return false;
  // Fields past the fifth are never read. next_field on an exhausted rest yields an empty view,
  // which gives the empty file and shower of short records.
  entry->id = next_field(&rest);
  entry->name = next_field(&rest);
  entry->file = next_field(&rest);
  entry->shower = next_field(&rest);
  return true;
}

SourceMap::Load SourceMap::load(const std::string& path,
                                std::uint64_t* bad_line) {
  text_.clear();
  index_.clear();
  std::FILE* file = open_for_reading(path.c_str());
  if (file == nullptr) {
    std::error_code error;
    // A failed open is Unreadable when the path exists or its existence cannot be checked, and
    // Absent only when the path surely does not exist.
    return std::filesystem::exists(path, error) || error ? Load::Unreadable
                                                         : Load::Absent;
  }
  constexpr std::size_t kPiece = std::size_t(1) << 16;
  bool read = true;
  for (;;) {
    const std::size_t used = text_.size();
    // The buffer grows by one piece for each read; if it cannot grow, memory has run out and the
    // result is Unreadable.
    if (!text_.resize(used + kPiece)) {
      read = false;
      break;
    }
    const std::size_t n = std::fread(text_.data() + used, 1, kPiece, file);
    (void)text_.resize(used + n);  // smaller: never fails
    // A short read means end of file or an error, and ferror tells the two apart. A file whose
    // size is an exact multiple of the piece takes one more read, which returns 0.
    if (n < kPiece) {
      read = std::ferror(file) == 0;
      break;
    }
  }
  std::fclose(file);
  if (!read) return Load::Unreadable;
  return parse(bad_line) ? Load::Read : Load::Malformed;
}

bool SourceMap::parse(std::uint64_t* bad_line) {
  const std::string_view text(text_.data(), text_.size());
  std::size_t at = 0;
  std::uint64_t record_number = 0;
  bool sorted = true;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view record = text.substr(at, end - at);
    // The CR before an LF is dropped, so CR LF and a lone LF read the same. Empty records are
    // skipped but still counted, so bad_line stays the record's number in the file.
    if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
    ++record_number;
    if (!record.empty()) {
      std::uint64_t line = 0;
      Entry unused;
      if (!split_map_record(record, &line, &unused)) {
        *bad_line = record_number;
        return false;
      }
      // Order is tracked while reading, so a map already in order skips the sort. stable_sort
      // keeps file order among equal line numbers, so lower_bound in entry finds the first record
      // of a repeated line.
      if (!index_.empty() && index_.back().line >= line) sorted = false;
      if (!index_.push_back({line, at})) {
        *bad_line = 0;
        return false;
      }
    }
    // For a last record with no line end, end is text.size(), and moving past it ends the loop.
    at = end + 1;
  }
  if (!sorted)
    std::stable_sort(index_.begin(), index_.end(),
                     [](const Indexed& a, const Indexed& b) {
                       return a.line < b.line;
                     });
  return true;
}

std::optional<SourceMap::Entry> SourceMap::entry(std::uint64_t line) const {
  const Indexed* found = std::lower_bound(
      index_.begin(), index_.end(), line,
      [](const Indexed& a, std::uint64_t l) { return a.line < l; });
  // A line the map lacks gives nullopt rather than the nearest record.
  if (found == index_.end() || found->line != line) return std::nullopt;
  const std::string_view text(text_.data(), text_.size());
  std::size_t end = text.find('\n', found->at);
  if (end == std::string_view::npos) end = text.size();
  std::string_view record = text.substr(found->at, end - found->at);
  if (!record.empty() && record.back() == '\r') record.remove_suffix(1);
  std::uint64_t unused = 0;
  Entry entry;
  (void)split_map_record(record, &unused, &entry);
  return entry;
}

std::string map_path_for(std::string_view table,
                         const std::optional<std::string_view>& named) {
  if (named) return std::string(*named);
  return std::string(table) + ".map";
}
