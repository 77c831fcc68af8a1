#include "support/plain_rules.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_sign(char c) { return c == '+' || c == '-'; }

std::string without_blanks(std::string_view field) {
  std::string text;
  for (char c : field) {
    if (c != ' ') text += c;
  }
  return text;
}

}  // namespace

std::vector<std::string> plain_records(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> records;
  while (!bytes.empty()) {
    const std::size_t lf = bytes.find('\n');
    std::string record(bytes.substr(0, lf));
    if (!record.empty() && record.back() == '\r') record.pop_back();
    if (lf == std::string_view::npos) {
      if (!record.empty()) records.push_back(record);
      break;
    }
    records.push_back(record);
    bytes.remove_prefix(lf + 1);
  }
  return records;
}

bool plain_integer_field(std::string_view field, int* value) {
  const std::string text = without_blanks(field);
  if (text.empty()) {
    *value = 0;
    return true;
  }
  const std::size_t from = is_sign(text[0]) ? 1 : 0;
  if (from == text.size()) return false;
  for (std::size_t k = from; k < text.size(); ++k) {
    if (!is_digit(text[k])) return false;
  }
  *value = int(std::strtol(text.c_str(), nullptr, 10));
  return true;
}

bool plain_real_field(std::string_view field, float* value) {
  const std::string text = without_blanks(field);
  if (text.empty()) {
    *value = 0;
    return true;
  }
  std::string number;
  std::size_t k = 0;
  if (is_sign(text[k])) number += text[k++];
  int digits = 0;
  bool point = false;
  for (; k < text.size(); ++k) {
    if (is_digit(text[k])) {
      ++digits;
    } else if (text[k] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    number += text[k];
  }
  if (digits == 0) return false;
  if (k < text.size()) {
    number += 'e';
    if (std::string_view("EeDdQq").find(text[k]) != std::string_view::npos) {
      ++k;
      if (k < text.size() && is_sign(text[k])) number += text[k++];
    } else if (is_sign(text[k])) {
      number += text[k++];
    } else {
      return false;
    }
    if (k == text.size()) return false;
    for (; k < text.size(); ++k) {
      if (!is_digit(text[k])) return false;
      number += text[k];
    }
  }
  *value = std::strtof(number.c_str(), nullptr);
  return true;
}

std::string plain_shown(float value) {
  if (!std::isfinite(value)) return "****";
  char exact[256];  // every float has a finite decimal expansion
  std::snprintf(exact, sizeof exact, "%.160f", double(value));
  const char* point = std::strchr(exact, '.');
  if (point - exact > 2) return "****";
  int hundredths = std::atoi(exact) * 100 + (point[1] - '0') * 10 +
                   (point[2] - '0');
  if (point[3] >= '5') ++hundredths;
  if (hundredths >= 1000) return "****";
  return {char('0' + hundredths / 100), '.', char('0' + hundredths / 10 % 10),
          char('0' + hundredths % 10)};
}

