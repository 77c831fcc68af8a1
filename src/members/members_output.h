// The membership table as a command writes it beside its usual output: the
// maps of both files read before the run; after the run the CSV staged in
// the command's OutputSet (output/output_set.h) beside its other outputs,
// so that they appear together or not at all. `dcr match --members` and
// `dcr chance --members` use it:
//   OutputSet outputs(command_reports(err, csv));   armed for the run
//   MembersOutput members;
//   if (!members.prepare(request, parents, list, err)) return 1;
//   ... members.table()->begin_parent(...), add(...) for every pair ...
//   ... stage and write the command's own outputs in `outputs` ...
//   if (!members.write(outputs, err, "chance_share", shares)) return 1;
//   if (!outputs.commit()) -> message naming outputs.failed_name(), 1
//   members.report(err);
#ifndef DCR_MEMBERS_MEMBERS_OUTPUT_H_
#define DCR_MEMBERS_MEMBERS_OUTPUT_H_

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "members/member_table.h"
#include "members/source_map.h"
#include "output/output_set.h"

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
  // file may be absent) and checks the CSV's name.
  //   returns false after writing the message to `err`: a map that does not
  //   open or read or holds a record that is no map record, a CSV that
  //   would replace an input, or a directory of its name
  [[nodiscard]] bool prepare(const MembersRequest& request,
                             std::string_view parents, std::string_view list,
                             std::FILE* err);

  MemberTable* table() { return &table_; }

  // Stages the CSV in `outputs` and writes the table, with a last column
  // of that name and one value per pair when given, formatting its rows on
  // that many threads (0: thread_count's choice).
  //   returns false after writing the message to `err`; the set is to be
  //   abandoned then (or destroyed), which keeps every old output
  [[nodiscard]] bool write(OutputSet& outputs, std::FILE* err,
                           std::string_view extra_name = {},
                           const double* extra = nullptr, int threads = 0);

  // The summary line, once the set is committed.
  void report(std::FILE* err) const;

 private:
  bool load_map(const std::string& path, bool named, SourceMap* map,
                std::FILE* err);

  MembersRequest request_;
  std::string list_;
  std::string parents_map_path_, list_map_path_;
  SourceMap parents_map_, list_map_;
  MemberTable table_;
  std::size_t rows_ = 0;  // written
};

#endif  // DCR_MEMBERS_MEMBERS_OUTPUT_H_
