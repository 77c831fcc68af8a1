#include "catalogue/messages.h"

#include <utility>

#include "platform/console_encoding.h"

namespace {

std::string_view reason_text(SkipReason reason) {
  switch (reason) {
    case SkipReason::Malformed:  // 形式の違う行
      return "\x8c`\x8e\xae\x82\xcc\x88\xe1\x82\xa4\x8ds";
    case SkipReason::Missing:  // 値の欠けた行
      return "\x92l\x82\xcc\x8c\x87\x82\xaf\x82\xbd\x8ds";
    case SkipReason::NotANumber:  // 数値でない値のある行
      return "\x90\x94\x92l\x82\xc5\x82\xc8\x82\xa2\x92l\x82\xcc\x82\xa0\x82\xe9\x8ds";
    case SkipReason::OutOfRange:  // 欄に収まらない値のある行
      return "\x97\x93\x82\xc9\x8e\xfb\x82\xdc\x82\xe7\x82\xc8\x82\xa2\x92l\x82\xcc\x82\xa0\x82\xe9\x8ds";
    case SkipReason::NotEstablished:  // 確立していない流星群の解
      return "\x8am\x97\xa7\x82\xb5\x82\xc4\x82\xa2\x82\xc8\x82\xa2\x97\xac\x90\xaf\x8cQ\x82\xcc\x89\xf0";
    case SkipReason::Incomplete:  // 要素のそろわない解
      return "\x97v\x91" "f\x82\xcc\x82\xbb\x82\xeb\x82\xed\x82\xc8\x82\xa2\x89\xf0";
    case SkipReason::NotTaken:  // 選ばれなかった解
      return "\x91I\x82\xce\x82\xea\x82\xc8\x82\xa9\x82\xc1\x82\xbd\x89\xf0";
  }
  return {};
}

}  // namespace

void ImportTally::skip(SkipReason reason, std::string where) {
  Skips& skips_of_reason = skips[std::size_t(reason)];
  ++skips_of_reason.count;
  if (skips_of_reason.first.size() < kPlacesNamed)
    skips_of_reason.first.push_back(std::move(where));
}

long ImportTally::skipped() const {
  long total = 0;
  for (const Skips& s : skips) total += s.count;
  return total;
}

std::string summary_line(const ImportTally& tally) {
  // 読込 N 件、書出 N 件、除外 N 件
  std::string line = "\x93\xc7\x8d\x9e ";
  line += std::to_string(tally.read);
  line += " \x8c\x8f\x81" "A\x8f\x91\x8fo ";
  line += std::to_string(tally.written);
  line += " \x8c\x8f\x81" "A\x8f\x9c\x8aO ";
  line += std::to_string(tally.skipped());
  line += " \x8c\x8f";
  const char* separator = "\x81i";  // （
  for (std::size_t r = 0; r < tally.skips.size(); ++r) {
    const ImportTally::Skips& skips = tally.skips[r];
    if (skips.count == 0) continue;
    // REASON N 件：places
    line += separator;
    line += reason_text(SkipReason(r));
    line += " " + std::to_string(skips.count) + " \x8c\x8f\x81" "F";
    for (std::size_t i = 0; i < skips.first.size(); ++i)
      line += (i == 0 ? "" : ", ") + skips.first[i];
    if (std::size_t(skips.count) > skips.first.size())
      line += " \x82\xd9\x82\xa9";  // ほか
    separator = "\x81" "A";  // 、
  }
  if (tally.skipped() > 0) line += "\x81j";  // ）
  return line;
}

namespace message {

// エラー：ファイルを開けません：FILE
std::string cannot_open(std::string_view file) {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x8aJ\x82\xaf\x82\xdc\x82\xb9\x82\xf1\x81" "F") +
         console_name(file);
}

// エラー：ファイルを読めません：FILE
std::string cannot_read(std::string_view file) {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x83t\x83@\x83" "C\x83\x8b\x82\xf0\x93\xc7\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "F") +
         console_name(file);
}

// エラー：FORMAT の形式ではありません：FILE
std::string not_of_format(std::string_view format, std::string_view file) {
  return std::string("\x83G\x83\x89\x81[\x81" "F") +
         std::string(format) +
         std::string(" \x82\xcc\x8c`\x8e\xae\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "F") +
         console_name(file);
}

// エラー：出力ファイルに書き込めません：FILE
std::string cannot_write(std::string_view file) {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xc9\x8f\x91\x82\xab\x8d\x9e\x82\xdf\x82\xdc\x82\xb9\x82\xf1\x81" "F") +
         console_name(file);
}

// エラー：出力ファイルが入力ファイルそのものです：FILE
std::string output_is_input(std::string_view file) {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x8fo\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xaa\x93\xfc\x97\xcd\x83t\x83@\x83" "C\x83\x8b\x82\xbb\x82\xcc\x82\xe0\x82\xcc\x82\xc5\x82\xb7\x81" "F") +
         console_name(file);
}

// 標準出力
std::string standard_output() { return "\x95W\x8f\x80\x8fo\x97\xcd"; }

// エラー：dcr の書いた軌道表ではありません：FILE
std::string not_a_table(std::string_view file) {
  return std::string("\x83G\x83\x89\x81[\x81" "Fdcr \x82\xcc\x8f\x91\x82\xa2\x82\xbd\x8bO\x93\xb9\x95\\\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "F") +
         console_name(file);
}

// エラー：形式の指定がありません。
std::string no_format() {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x8c`\x8e\xae\x82\xcc\x8ew\x92\xe8\x82\xaa\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81" "B");
}

// エラー：知らない形式です：NAME
std::string unknown_format(std::string_view name) {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x92m\x82\xe7\x82\xc8\x82\xa2\x8c`\x8e\xae\x82\xc5\x82\xb7\x81" "F") +
         std::string(name);
}

// エラー：この形式には使えないオプションです：OPTION
std::string not_for_format(std::string_view option) {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x82\xb1\x82\xcc\x8c`\x8e\xae\x82\xc9\x82\xcd\x8eg\x82\xa6\x82\xc8\x82\xa2\x83I\x83v\x83V\x83\x87\x83\x93\x82\xc5\x82\xb7\x81" "F") +
         std::string(option);
}

// エラー：このオプションには -o が要ります：OPTION
std::string needs_output(std::string_view option) {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x82\xb1\x82\xcc\x83I\x83v\x83V\x83\x87\x83\x93\x82\xc9\x82\xcd -o \x82\xaa\x97v\x82\xe8\x82\xdc\x82\xb7\x81" "F") +
         std::string(option);
}

// エラー：--all-solutions と --adno は一緒に使えません。
std::string solutions_or_adno() {
  return std::string("\x83G\x83\x89\x81[\x81" "F--all-solutions \x82\xc6 --adno \x82\xcd\x88\xea\x8f\x8f\x82\xc9\x8eg\x82\xa6\x82\xdc\x82\xb9\x82\xf1\x81" "B");
}

// エラー：ファイルは一つだけ指定してください。
std::string one_file() {
  return std::string("\x83G\x83\x89\x81[\x81" "F\x83t\x83@\x83" "C\x83\x8b\x82\xcd\x88\xea\x82\xc2\x82\xbe\x82\xaf\x8ew\x92\xe8\x82\xb5\x82\xc4\x82\xad\x82\xbe\x82\xb3\x82\xa2\x81" "B");
}

}  // namespace message
