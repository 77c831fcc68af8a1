// The map file that `dcr import --map` (and --qzn) writes beside a table
// (TABLE.map), read back: for each orbit line of the table, where it came
// from. One record per orbit line, fields separated by tabs:
//   line     its line number in the table (1-based; the header is line 1)
//   id       its ID, columns 1-6 of the line (blanks at the end cut)
//   name     the record's name in its source (GMN trajectory identifier,
//            CAMS number, the MDC's LP, JPL designation)
//   file     the source file it was read from, as the command line named it
//   shower   the shower the source itself gave the record: GMN's IAU code
//            (GEM), CAMS's shower number; empty when it has none
// Maps of older imports end after `name`; their file and shower are empty.
// Records end in CR LF (an LF alone is read too).
//
// `dcr match --members` and `dcr chance --members` read the maps of both
// of their files:
//   SourceMap map;
//   switch (map.load(map_path_for(list, option))) ...  // Absent, Malformed
//   if (const auto e = map.entry(line)) ... e->name ...
#ifndef DCR_MEMBERS_SOURCE_MAP_H_
#define DCR_MEMBERS_SOURCE_MAP_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/growing_array.h"

class SourceMap {
 public:
  struct Entry {
    std::string_view id, name, file, shower;
  };

  enum class Load {
    Read,       // the map is held
    Absent,     // no file of that name: an empty map
    Unreadable, // it does not open or read (a directory), or no memory
    Malformed,  // a record is no map record (*bad_line names it)
  };

  // Reads the map file `path`.
  Load load(const std::string& path, std::uint64_t* bad_line);

  // The entry of table line `line`, if the map has one.
  std::optional<Entry> entry(std::uint64_t line) const;

  bool empty() const { return index_.empty(); }

 private:
  struct Indexed {
    std::uint64_t line;
    std::size_t at;  // of its record in text_, after the line number
  };
  bool parse(std::uint64_t* bad_line);

  GrowingArray<char> text_;
  GrowingArray<Indexed> index_;  // by line
};

// The map of `table` that the members table reads: `named` when an option
// named one, else TABLE.map beside it.
std::string map_path_for(std::string_view table,
                         const std::optional<std::string_view>& named);

// The fields of one map record (without its line end), in order.
//   returns false when it has fewer than three or its first is no line
//   number from 1
bool split_map_record(std::string_view record, std::uint64_t* line,
                      SourceMap::Entry* entry);

#endif  // DCR_MEMBERS_SOURCE_MAP_H_
