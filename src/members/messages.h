// The messages of the membership table and of the maps, one line each
// without its line end, in code page 932; file names as console_name shows
// them (platform/console_encoding.h).
#ifndef DCR_MEMBERS_MESSAGES_H_
#define DCR_MEMBERS_MESSAGES_H_

#include <cstdint>
#include <string>
#include <string_view>

namespace message {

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

}  // namespace message

#endif  // DCR_MEMBERS_MESSAGES_H_
