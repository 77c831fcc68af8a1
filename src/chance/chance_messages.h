// What dcr chance writes to standard error: the summary and the errors of
// its own, one line each without its line end, in code page 932. (The
// errors it shares with the other commands are cli/messages.h and
// catalogue/messages.h.) File names are shown as console_name gives them.
#ifndef DCR_CHANCE_CHANCE_MESSAGES_H_
#define DCR_CHANCE_CHANCE_MESSAGES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace chance_message {

// The list holds a ZEMLO line: エラー：軌道リストに ZEMLO の行があり、使えません：FILE
std::string directive_in_list(std::string_view file);
// 2^32 records or more: エラー：軌道リストが大きすぎます：FILE
std::string list_too_large(std::string_view file);

// The summary:
//   親 105 件、リスト 1034 件、実現 199 回：日付の窓にリストの軌道がある親 23 件、うち p <= 0.05 は 3 件（偶然でも 1.15 件）
// with the false alarms expected as the report writes them.
std::string summary(std::size_t parents, std::size_t orbits,
                    std::uint64_t realisations, std::size_t active,
                    std::size_t significant, std::string_view false_alarms);

}  // namespace chance_message

#endif  // DCR_CHANCE_CHANCE_MESSAGES_H_
