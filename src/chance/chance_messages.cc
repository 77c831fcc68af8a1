/*
 * Builds the lines dcr chance writes to standard error as code page 932 byte strings, with the
 * file name or the counts appended; each function returns one line without its line end.
 */
#include "chance/chance_messages.h"

#include "platform/console_encoding.h"

namespace chance_message {

// エラー：軌道リストに ZEMLO の行があり、使えません：FILE
std::string directive_in_list(std::string_view file) {
  // The literal is split wherever a hex escape is followed by a letter that is itself a hex digit,
  // such as F or A. Left unsplit, the escape would absorb that letter and change the bytes.
  return std::string("\x83G\x83\x89\x81[\x81" "F\x8bO\x93\xb9\x83\x8a\x83X\x83g\x82\xc9 ZEMLO \x82\xcc\x8ds\x82\xaa\x82\xa0\x82\xe8\x81" "A\x8eg\x82\xa6\x82\xdc\x82\xb9\x82\xf1\x81" "F") +
         console_name(file);
}

// エラー：軌道リストが大きすぎます：FILE
std::string list_too_large(std::string_view file) {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x8bO\x93\xb9\x83\x8a\x83X\x83g\x82\xaa\x91\xe5\x82\xab\x82\xb7\x82\xac\x82\xdc\x82\xb7\x81" "F") +
         console_name(file);
}

// The false alarms arrive as text, so the summary shows them exactly as the report's heading
// rounds them.
std::string summary(std::size_t parents, std::size_t orbits,
                    std::uint64_t realisations, std::size_t active,
                    std::size_t significant, std::string_view false_alarms) {
  // 親 P 件、リスト N 件、実現 R 回：日付の窓にリストの軌道がある親 A 件、
  // うち p <= 0.05 は S 件（偶然でも F 件）
  return "\x90" "e " + std::to_string(parents) +
         " \x8c\x8f\x81" "A\x83\x8a\x83X\x83g " + std::to_string(orbits) +
         " \x8c\x8f\x81" "A\x8e\xc0\x8c\xbb " + std::to_string(realisations) +
         " \x89\xf1\x81" "F\x93\xfa\x95t\x82\xcc\x91\x8b\x82\xc9\x83\x8a\x83X\x83g\x82\xcc\x8bO\x93\xb9\x82\xaa\x82\xa0\x82\xe9\x90" "e " +
         std::to_string(active) +
         " \x8c\x8f\x81" "A\x82\xa4\x82\xbf p <= 0.05 \x82\xcd " +
         std::to_string(significant) +
         " \x8c\x8f\x81i\x8b\xf4\x91R\x82\xc5\x82\xe0 " +
         std::string(false_alarms) + " \x8c\x8f\x81j";
}

}  // namespace chance_message
