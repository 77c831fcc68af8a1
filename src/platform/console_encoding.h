// The console in the terminal's own encoding. The program writes code page
// 932 text and reads code page 932 answers, whatever the terminal speaks;
// where the terminal speaks UTF-8, the console streams translate at the
// edge, so that nothing inside changes: the answer still counts code page
// 932 bytes and the tables are still written in code page 932.
//
// For the dialogue the console speaks UTF-8 when standard output is a
// terminal whose locale (LC_ALL, LC_CTYPE or LANG) has the character set
// UTF-8, and code page 932 otherwise: through a pipe, into a file, on a
// terminal in any other locale, and always on Windows; standard error
// follows the same rule with its own terminal. For the commands, whose
// console is standard error alone (messages, summaries, progress), it
// speaks UTF-8 wherever standard error goes when the locale's character set
// is UTF-8: a terminal, a pipe, a file. DCR_CONSOLE=utf-8 or
// DCR_CONSOLE=cp932 in the environment forces either (case is ignored; any
// other value is as if it were not set). When the system cannot convert
// between code page 932 and UTF-8 (iconv finds no converter), the console
// stays code page 932.
#ifndef DCR_PLATFORM_CONSOLE_ENCODING_H_
#define DCR_PLATFORM_CONSOLE_ENCODING_H_

#include <cstdio>
#include <string>
#include <string_view>

// The console as the program uses it.
struct ConsoleStreams {
  std::FILE* in;   // the typed answers, as code page 932 bytes
  std::FILE* out;  // the dialogue: code page 932 text in
  std::FILE* err;  // messages: code page 932 text in
};

// Who uses the console: the dialogue (all three streams) or a command
// (standard error; its standard input and output carry data as they are).
enum class ConsoleUse { Dialogue, Commands };

// Decides once how the console speaks and returns its streams: standard
// input, output and error themselves where the console is code page 932;
// streams that translate where it is UTF-8:
//   out, err  code page 932 text written to them reaches the terminal as
//             UTF-8; a double-byte character split between two writes is
//             kept until its second byte comes. A byte that is no code page
//             932 character shows as U+FFFD. They buffer as standard output
//             and error do (by lines on a terminal, unbuffered for errors);
//             flushing one flushes the terminal's stream too.
//   in        each line typed in UTF-8 arrives as code page 932 bytes,
//             converted as cp932_from_utf8 does; see console_input_is_utf8.
// Call it once, before anything is read or written; the three standard
// streams are the translating streams' own ends and must not be used beside
// them. fileno() of a translating stream is -1: code that writes to a
// descriptor itself writes to 1 or 2 and takes its bytes from console_bytes.
ConsoleStreams open_console(ConsoleUse use);

// Flushes the console's streams and closes those that open_console made,
// which writes out a lead byte still waiting for its second byte (as
// U+FFFD). The standard streams stay open. Call it once, at the end.
void close_console(const ConsoleStreams& console);

// True when DCR_CONSOLE=utf-8 asks for a UTF-8 console (always false on
// Windows, which ignores it). Builds nothing: for what must be known before
// the console is open.
bool console_forced_utf8();

// Which of the console's streams a text is for.
enum class ConsoleChannel { Output, Error };

// The bytes that the terminal behind standard output or error is to get for
// a code page 932 text: the text itself, or its UTF-8 form where the console
// speaks UTF-8 (as the translating stream would write it). For code that
// writes to the descriptor without the streams, such as a signal handler:
// convert before, write then (the conversion allocates).
std::string console_bytes(ConsoleChannel channel, std::string_view cp932_text);

// The name under which the file system holds the file that the dialogue
// names in code page 932 bytes (a typed name, a name derived from it, a
// fixed name): the bytes themselves, or their UTF-8 form where the console
// speaks UTF-8, so that a Japanese name typed on a UTF-8 terminal opens the
// file of that name. Returns an empty name, which no file has, when the
// bytes are no code page 932 text.
std::string file_system_name(std::string_view cp932_name);

// The code page 932 text that shows a name the system was given as it is,
// such as a file named on the command line, in a message to the console: on
// Linux a name that is UTF-8 throughout (as file names are there) is
// converted as cp932_from_utf8 converts typed text, a character that code
// page 932 lacks becoming "〓"; any other name, and every name where the
// system cannot convert, is given as its bytes. On Windows the name is in
// the ANSI code page already (932 on a Japanese Windows) and is given as it
// is.
std::string console_name(std::string_view name);

// True for the input stream that open_console made for a UTF-8 console.
// Its lines arrive as whole code page 932 characters, so a reader that cuts
// a line may cut between characters, never inside one.
bool console_input_is_utf8(std::FILE* in);

// True when the user's setting asks for messages in Japanese. On Linux the
// first of LC_ALL, LC_MESSAGES and LANG that is set and not empty (the
// order in which POSIX looks for the language of messages) names the
// language "ja": ja, ja_JP, ja_JP.UTF-8, ja_JP.eucJP and the like, whether
// that locale is installed or not; C, POSIX, any other language, or none
// set, is not Japanese. On Windows the user's display language is
// Japanese (GetUserDefaultUILanguage).
bool user_language_is_japanese();

// True when standard error is a terminal (on Windows a console).
bool standard_error_is_terminal();

#endif  // DCR_PLATFORM_CONSOLE_ENCODING_H_
