/*
 * Looks message texts up in the table of the current language and fills in their numbered
 * placeholders. The language is one global: text and message_text read it, and
 * set_message_language sets it. fill_text copies the text byte by byte but passes each double-byte
 * code page 932 character through whole, so a second byte that happens to be "{" never starts a
 * placeholder.
 */
#include "messages/catalogue.h"

namespace {

Language g_language = Language::Japanese;

// The first byte of a double-byte code page 932 character.
bool is_lead_byte(unsigned char byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

}  // namespace

std::string_view catalogue_text(Language language, TextId id) {
  const auto texts =
      language == Language::Japanese ? japanese_texts() : english_texts();
  // The id indexes the table directly, so this holds only while entry i of each table is the text
  // of TextId i.
  return texts[static_cast<std::size_t>(id)].text;
}

Language message_language() { return g_language; }

void set_message_language(Language language) { g_language = language; }

std::string_view text(TextId id) { return catalogue_text(g_language, id); }

std::string fill_text(std::string_view text,
                      std::initializer_list<std::string_view> arguments) {
  std::string filled;
  filled.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (is_lead_byte(byte) && i + 1 < text.size()) {
      filled += text.substr(i, 2);
      i += 2;
      continue;
    }
    // {1} to {9} take arguments 0 to 8. A number beyond the arguments given drops the placeholder,
    // so {3} with two arguments becomes nothing.
    if (byte == '{' && i + 2 < text.size() && text[i + 2] == '}' &&
        text[i + 1] >= '1' && text[i + 1] <= '9') {
      const auto n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < arguments.size()) filled += arguments.begin()[n];
      i += 3;
      continue;
    }
    filled += text[i];
    ++i;
  }
  return filled;
}

std::string message_text(TextId id,
                         std::initializer_list<std::string_view> arguments) {
  return fill_text(text(id), arguments);
}
