#include "platform/utf8_console.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/text_encoding.h"

namespace {

constexpr std::string_view kReplacementCharacter = "\xef\xbf\xbd";  // U+FFFD
constexpr std::string_view kGetaMark = "\x81\xac";                  // 〓

// One iconv conversion, closed at the end of its scope.
class Converter {
 public:
  enum class Stop {
    Done,        // all of the input converted
    Invalid,     // the input goes on with a byte that is no character
    Incomplete,  // the input ends inside a character
  };

  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // iconv_open's failure is (iconv_t)-1
  bool ok() const { return reinterpret_cast<std::intptr_t>(cd_) != -1; }

  // Appends the conversion of *in to *out and drops what it converted from
  // *in: everything (Done), or up to the byte where it stopped.
  Stop convert(std::string_view* in, std::string* out) {
    // iconv takes char** for its input but never writes through it.
    char* next = const_cast<char*>(in->data());
    std::size_t left = in->size();
    Stop stop = Stop::Done;
    for (;;) {
      char chunk[256];
      char* put = chunk;
      std::size_t room = sizeof chunk;
      const std::size_t result = iconv(cd_, &next, &left, &put, &room);
      const int error = errno;
      out->append(chunk, std::size_t(put - chunk));
      if (result != kFailed || error == E2BIG) {
        if (left == 0) break;
        continue;
      }
      stop = error == EINVAL ? Stop::Incomplete : Stop::Invalid;
      break;
    }
    in->remove_prefix(in->size() - left);
    return stop;
  }

 private:
  // What iconv returns when it stops short.
  static constexpr std::size_t kFailed = static_cast<std::size_t>(-1);
  iconv_t cd_;
};

// How many bytes at the start of `cp932` hold whole characters: all of
// them but a lead byte at the end, whose second byte is still to come.
std::size_t whole_characters(std::string_view cp932) {
  std::size_t k = 0;
  while (k < cp932.size()) {
    const auto byte = static_cast<unsigned char>(cp932[k]);
    const bool lead = (byte >= 0x81 && byte <= 0x9f) || byte >= 0xe0;
    if (!lead) {
      ++k;
    } else if (k + 1 == cp932.size()) {
      return k;
    } else {
      k += 2;  // a lead byte with the byte after it (a lead byte is never
               // the byte after a lead byte that has no second byte)
    }
  }
  return k;
}

// The length of the UTF-8 character that `bytes` begins with: 1 to 4, or 0
// when the first byte begins none (a continuation byte, a byte that UTF-8
// never uses, a sequence cut short or out of its range: overlong, a
// surrogate, beyond U+10FFFF).
std::size_t utf8_length(std::string_view bytes) {
  const auto byte = [&bytes](std::size_t k) {
    return static_cast<unsigned char>(bytes[k]);
  };
  const unsigned first = byte(0);
  if (first < 0x80) return 1;
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xbf;  // the range of the second byte
  if (first >= 0xc2 && first <= 0xdf) {
    length = 2;
  } else if (first >= 0xe0 && first <= 0xef) {
    length = 3;
    if (first == 0xe0) low = 0xa0;   // overlong below U+0800
    if (first == 0xed) high = 0x9f;  // surrogates U+D800-DFFF
  } else if (first >= 0xf0 && first <= 0xf4) {
    length = 4;
    if (first == 0xf0) low = 0x90;   // overlong below U+10000
    if (first == 0xf4) high = 0x8f;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (bytes.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xbf) return 0;
  return length;
}

// The code page 932 form of one UTF-8 character, when code page 932 holds
// that character as itself: converted back, it must be the same.
bool cp932_character(Converter& to_cp932, std::string_view character,
                     std::string* cp932) {
  std::string_view in = character;
  return to_cp932.convert(&in, cp932) == Converter::Stop::Done &&
         cp932_to_utf8(*cp932) == character;
}

// The state of a stream made by open_utf8_writer.
struct Writer {
  explicit Writer(std::FILE* to) : terminal(to) {}
  std::FILE* terminal;
  std::string pending;  // a lead byte whose second byte is still to come
};

ssize_t write_utf8(void* cookie, const char* bytes, std::size_t size) {
  Writer& writer = *static_cast<Writer*>(cookie);
  writer.pending.append(bytes, size);
  const std::size_t whole = whole_characters(writer.pending);
  const std::string utf8 =
      cp932_to_utf8(std::string_view(writer.pending).substr(0, whole));
  writer.pending.erase(0, whole);
  const bool written =
      std::fwrite(utf8.data(), 1, utf8.size(), writer.terminal) ==
          utf8.size() &&
      std::fflush(writer.terminal) == 0;
  // fopencookie: 0 is the error, never a negative count
  return written ? static_cast<ssize_t>(size) : 0;
}

int close_utf8_writer(void* cookie) {
  Writer* writer = static_cast<Writer*>(cookie);
  const std::string utf8 = cp932_to_utf8(writer->pending);
  const bool written =
      std::fwrite(utf8.data(), 1, utf8.size(), writer->terminal) ==
          utf8.size() &&
      std::fflush(writer->terminal) == 0;
  delete writer;
  return written ? 0 : EOF;
}

// The streams made by open_utf8_reader that are open.
std::mutex g_readers_mutex;
std::vector<std::FILE*> g_readers;

// The state of a stream made by open_utf8_reader.
struct Reader {
  explicit Reader(std::FILE* from) : terminal(from) {}
  std::FILE* terminal;
  std::FILE* stream = nullptr;  // the stream this state belongs to
  std::string line;             // the current line in code page 932
  std::size_t given = 0;        // how much of it the stream has taken
};

ssize_t read_utf8(void* cookie, char* buffer, std::size_t size) {
  Reader& reader = *static_cast<Reader*>(cookie);
  if (reader.given == reader.line.size()) {
    // A whole line, so that no character is cut between two reads.
    std::string typed;
    int c;
    while ((c = std::getc(reader.terminal)) != EOF) {
      typed += static_cast<char>(c);
      if (c == '\n') break;
    }
    if (typed.empty()) return std::ferror(reader.terminal) ? -1 : 0;
    reader.line = cp932_from_utf8(typed);
    reader.given = 0;
  }
  const std::size_t n = std::min(size, reader.line.size() - reader.given);
  reader.line.copy(buffer, n, reader.given);
  reader.given += n;
  return static_cast<ssize_t>(n);
}

int close_utf8_reader(void* cookie) {
  Reader* reader = static_cast<Reader*>(cookie);
  {
    const std::lock_guard<std::mutex> lock(g_readers_mutex);
    g_readers.erase(
        std::remove(g_readers.begin(), g_readers.end(), reader->stream),
        g_readers.end());
  }
  delete reader;
  return 0;
}

}  // namespace

bool cp932_conversion_available() {
  return Converter("UTF-8", "CP932").ok() && Converter("CP932", "UTF-8").ok();
}

bool utf8_name_from_cp932(std::string_view cp932, std::string* utf8) {
  // Code page 932 has no U+FFFD of its own: where it shows, a byte was no
  // character.
  *utf8 = cp932_to_utf8(cp932);
  return utf8->find(kReplacementCharacter) == std::string::npos;
}

std::string cp932_from_utf8(std::string_view utf8) {
  Converter to_cp932("CP932", "UTF-8");
  std::string cp932;
  while (!utf8.empty()) {
    const std::size_t length = utf8_length(utf8);
    if (length == 1) {
      cp932 += utf8.front();
    } else {
      std::string character;
      if (length > 1 && to_cp932.ok() &&
          cp932_character(to_cp932, utf8.substr(0, length), &character))
        cp932 += character;
      else
        cp932 += kGetaMark;
    }
    utf8.remove_prefix(std::max<std::size_t>(length, 1));
  }
  return cp932;
}

bool is_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const std::size_t length = utf8_length(bytes);
    if (length == 0) return false;
    bytes.remove_prefix(length);
  }
  return true;
}

std::FILE* open_utf8_writer(std::FILE* terminal) {
  if (!cp932_conversion_available()) return nullptr;
  Writer* writer = new Writer(terminal);
  std::FILE* stream = fopencookie(
      writer, "w", {nullptr, write_utf8, nullptr, close_utf8_writer});
  if (stream == nullptr) delete writer;
  return stream;
}

std::FILE* open_utf8_reader(std::FILE* terminal) {
  if (!cp932_conversion_available()) return nullptr;
  Reader* reader = new Reader(terminal);
  std::FILE* stream =
      fopencookie(reader, "r",
                  {read_utf8, nullptr, nullptr, close_utf8_reader});
  if (stream == nullptr) {
    delete reader;
    return nullptr;
  }
  reader->stream = stream;
  const std::lock_guard<std::mutex> lock(g_readers_mutex);
  g_readers.push_back(stream);
  return stream;
}

bool is_utf8_reader(std::FILE* stream) {
  const std::lock_guard<std::mutex> lock(g_readers_mutex);
  return std::find(g_readers.begin(), g_readers.end(), stream) !=
         g_readers.end();
}
