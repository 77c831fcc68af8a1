// What staging an output takes on every system: the temporary name, the
// close.
#include "platform/file_system.h"
#include "platform/temporary_name.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string_view>

std::string temporary_name(const std::string& output_name) {
  static std::atomic<std::uint64_t> calls{0};
  // The clock, a count of calls and where the stack lies (which differs
  // between processes), mixed by the finaliser of splitmix64.
  const int here = 0;
  std::uint64_t x =
      std::uint64_t(
          std::chrono::steady_clock::now().time_since_epoch().count()) ^
      (calls.fetch_add(1) * 0x9e3779b97f4a7c15u) ^
      std::uint64_t(reinterpret_cast<std::uintptr_t>(&here));
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
  x ^= x >> 31;
  constexpr char kDigits[] =
      "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  // The suffix must fit the longest file name that file systems take (255
  // bytes on Linux and in Windows' NTFS): a longer output's own name is cut
  // for it, at a character's start.
  constexpr std::string_view kSuffix = ".dcr-tmp-";
  constexpr std::size_t kLongestName = 255, kSuffixBytes = kSuffix.size() + 6;
  const std::size_t folder = folder_part_length(output_name);
  std::size_t kept = output_name.size();
  if (kept - folder + kSuffixBytes > kLongestName)
    kept = folder + character_start(std::string_view(output_name).substr(folder),
                                    kLongestName - kSuffixBytes);
  std::string name = output_name.substr(0, kept);
  name += kSuffix;
  for (int k = 0; k < 6; ++k, x /= 62) name += kDigits[x % 62];
  return name;
}

bool close_output(StagedOutput& output) {
  const bool closed = std::fclose(output.file) == 0;
  output.file = nullptr;
  return closed;
}
