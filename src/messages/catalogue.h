// The catalogue of message texts: one table per language, the Japanese
// texts in code page 932 (messages/japanese.cc), the English ones in ASCII
// (messages/english.cc), both in the order of TextId, which each table's
// source checks as it compiles. The commands write their messages in the
// language of the user's locale (user_language_is_japanese,
// platform/console_encoding.h); the dialogue speaks Japanese whatever it
// is.
#ifndef DCR_MESSAGES_CATALOGUE_H_
#define DCR_MESSAGES_CATALOGUE_H_

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "messages/text_id.h"

enum class Language { Japanese, English };

struct CatalogueEntry {
  TextId id;
  std::string_view text;
};

// Each language's table, in the order of TextId, kTextCount entries.
std::span<const CatalogueEntry> japanese_texts();
std::span<const CatalogueEntry> english_texts();

// True when the entries are the texts of TextId in order, one each.
constexpr bool in_text_order(std::span<const CatalogueEntry> entries) {
  if (entries.size() != kTextCount) return false;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (static_cast<std::size_t>(entries[i].id) != i) return false;
  }
  return true;
}

// The text of `id` in the language.
std::string_view catalogue_text(Language language, TextId id);

// The language of the messages: Japanese until set_message_language says
// otherwise; the program sets it once, at its start, before any thread.
Language message_language();
void set_message_language(Language language);

// The text of `id` in the language of the messages.
std::string_view text(TextId id);

// The text with {1}, {2}, ... replaced by arguments[0], arguments[1], ...;
// a code page 932 character whose second byte is "{" is no placeholder.
std::string fill_text(std::string_view text,
                      std::initializer_list<std::string_view> arguments);

// fill_text on the text of `id` in the language of the messages.
std::string message_text(TextId id,
                         std::initializer_list<std::string_view> arguments);

#endif  // DCR_MESSAGES_CATALOGUE_H_
