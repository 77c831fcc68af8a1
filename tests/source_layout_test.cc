// The folders of src/ depend on one another without a cycle: a folder's
// sources (its tests aside) include the headers of other folders only
// along a path that never leads back to it, so that each folder can be read,
// built and tested on what lies below it.
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

using Graph = std::map<std::string, std::set<std::string>>;

// Folder -> the folders its sources include ("orbit_types.h" and the other
// headers of include/ belong to none).
Graph folder_includes(const fs::path& src) {
  Graph graph;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const fs::path& path = entry.path();
    const std::string name = path.filename().string();
    if (!entry.is_regular_file() || name.find("_test.") != std::string::npos)
      continue;
    if (path.extension() != ".h" && path.extension() != ".cc") continue;
    const std::string folder = fs::relative(path, src).begin()->string();
    if (folder == name) continue;  // a file of src/ itself
    graph[folder];
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
      if (!line.starts_with("#include \"")) continue;
      const std::string header = line.substr(10);
      const std::size_t slash = header.find('/');
      if (slash == std::string::npos) continue;
      const std::string to = header.substr(0, slash);
      if (to != folder) graph[folder].insert(to);
    }
  }
  return graph;
}

// A cycle through `folder`, as "a -> b -> a", or "" when there is none.
std::string cycle_from(const Graph& graph, const std::string& folder) {
  std::vector<std::vector<std::string>> paths = {{folder}};
  std::set<std::string> seen;
  while (!paths.empty()) {
    const std::vector<std::string> path = paths.back();
    paths.pop_back();
    const auto next = graph.find(path.back());
    if (next == graph.end()) continue;
    for (const std::string& to : next->second) {
      if (to == folder) {
        std::string text;
        for (const std::string& step : path) text += step + " -> ";
        return text + folder;
      }
      if (!seen.insert(to).second) continue;
      std::vector<std::string> longer = path;
      longer.push_back(to);
      paths.push_back(longer);
    }
  }
  return "";
}

TEST(SourceLayout, NoCycleBetweenFolders) {
  const Graph graph = folder_includes(fs::path(DCR_SOURCE_DIR) / "src");
  ASSERT_TRUE(graph.contains("commands"));
  for (const auto& [folder, includes] : graph)
    EXPECT_EQ("", cycle_from(graph, folder)) << folder;
}

}  // namespace
