/*
 * Reads the two source maps and checks the CSV's name before a run, then writes the membership
 * table into a staged output after it; each failure becomes one message on the error stream.
 * prepare must come first: it stores the request, the list's path and the map paths that write and
 * its messages use later, and it fills the maps that write hands to write_members by pointer.
 * write stages the CSV in the caller's OutputSet, so no old file is replaced until the set
 * commits. report then prints the row count that write kept.
 */
#include "members/members_output.h"

#include "messages/messages.h"
#include "platform/file_system.h"

bool MembersOutput::load_map(const std::string& path, bool named,
                             SourceMap* map, std::FILE* err) {
  std::uint64_t bad_line = 0;
  switch (map->load(path, &bad_line)) {
    case SourceMap::Load::Read:
      return true;
    case SourceMap::Load::Absent:
      // A map beside its table may be missing and leaves the map empty; only a map named by an
      // option must exist.
      if (!named) return true;
      write_message(err, message::cannot_open(path));
      return false;
    case SourceMap::Load::Unreadable:
      write_message(err, message::cannot_read(path));
      return false;
    case SourceMap::Load::Malformed:
      write_message(err, message::map_malformed(path, bad_line));
      return false;
  }
  // Reached only for a Load value outside the four cases above.
  return false;
}

bool MembersOutput::prepare(const MembersRequest& request,
                            std::string_view parents, std::string_view list,
                            std::FILE* err) {
  request_ = request;
  list_ = list;
  parents_map_path_ = map_path_for(parents, request.parents_map);
  list_map_path_ = map_path_for(list, request.list_map);
  // The maps load before the name checks, so a bad map is reported first; if the parents' map
  // fails, the list's map is not read at all.
  if (!load_map(parents_map_path_, request.parents_map.has_value(),
                &parents_map_, err) ||
      !load_map(list_map_path_, request.list_map.has_value(), &list_map_, err))
    return false;
  // The CSV may not be the same file as any of the four inputs, maps included, since writing it
  // would replace a file the command reads.
  for (const std::string& input :
       {std::string(parents), list_, parents_map_path_, list_map_path_}) {
    if (same_file(request.csv.c_str(), input.c_str())) {
      write_message(err, message::output_is_input(request.csv));
      return false;
    }
  }
  // Known before the run, rather than after it.
  if (!output_replaceable(request.csv.c_str())) {
    write_message(err, message::cannot_write(request.csv));
    return false;
  }
  return true;
}

bool MembersOutput::write(OutputSet& outputs, std::FILE* err,
                          std::string_view extra_name, const double* extra,
                          int threads) {
  std::FILE* file = outputs.stage(request_.csv);
  if (file == nullptr) {
    write_message(err, message::cannot_write(request_.csv));
    return false;
  }
  MembersInput input;
  input.list_path = list_;
  input.parent_map = &parents_map_;
  input.list_map = &list_map_;
  input.all_orbits = request_.all_orbits;
  input.extra_name = extra_name;
  input.extra = extra;
  input.threads = threads;
  MembersReport report;
  // Each failure outcome becomes one message. A map mismatch names the map's path together with
  // the table line that the report holds.
  switch (write_members(table_, input, file, &report)) {
    case MembersOutcome::Written:
      break;
    case MembersOutcome::ListUnreadable:
      write_message(err, message::cannot_read(list_));
      return false;
    case MembersOutcome::ParentMapMismatch:
      write_message(err, message::map_mismatch(parents_map_path_, report.line));
      return false;
    case MembersOutcome::ListMapMismatch:
      write_message(err, message::map_mismatch(list_map_path_, report.line));
      return false;
    case MembersOutcome::NoMemory:
      write_message(err, message::run_failed(FailureKind::NoMemory, request_.csv));
      return false;
    case MembersOutcome::WriteFailed:
      write_message(err, message::cannot_write(request_.csv));
      return false;
  }
  // The count is kept for report, which is called only once the set has committed.
  rows_ = report.rows;
  return true;
}

void MembersOutput::report(std::FILE* err) const {
  write_message(err, message::members_written(request_.csv, rows_));
}
