// The membership table as a command writes it beside its usual output: the
// maps of both files read before the run, the CSV file staged under a
// temporary name, the table written and put in place after the run. `dcr
// match --members` uses it; `dcr chance --members` can too:
//   MembersOutput members;
//   if (!members.prepare(request, parents, list, err)) return 1;
//   ... members.table()->begin_parent(...), add(...) for every pair ...
//   if (!members.finish(err, "chance_share", shares)) return 1;
#ifndef DCR_MEMBERS_MEMBERS_OUTPUT_H_
#define DCR_MEMBERS_MEMBERS_OUTPUT_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "catalogue/output_file.h"
#include "members/member_table.h"
#include "members/source_map.h"

// What the command line asks for.
struct MembersRequest {
  std::string csv;  // --members FILE
  bool all_orbits = false;
  // Maps named by an option; else PARENTS.map and LIST.map where they exist.
  std::optional<std::string> parents_map, list_map;
};

class MembersOutput {
 public:
  // Reads the maps (a map named by an option must exist; one beside its
  // file may be absent) and creates the CSV's temporary file.
  //   returns false after writing the message to `err`: a map that does not
  //   open or read or holds a record that is no map record, a CSV that
  //   would replace an input, or cannot be created
  [[nodiscard]] bool prepare(const MembersRequest& request,
                             std::string_view parents, std::string_view list,
                             std::FILE* err);

  MemberTable* table() { return &table_; }

  // Writes the table, with a last column of that name and one value per
  // pair when given, and puts the file in place; the summary line goes to
  // `err`.
  //   returns false after writing the message to `err`; nothing is left at
  //   the CSV's name then
  [[nodiscard]] bool finish(std::FILE* err, std::string_view extra_name = {},
                            const double* extra = nullptr);

 private:
  bool load_map(const std::string& path, bool named, SourceMap* map,
                std::FILE* err);

  MembersRequest request_;
  std::string list_;
  std::string parents_map_path_, list_map_path_;
  SourceMap parents_map_, list_map_;
  MemberTable table_;
  OutputFile file_;
};

#endif  // DCR_MEMBERS_MEMBERS_OUTPUT_H_
